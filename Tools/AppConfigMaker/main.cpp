// kv-make-appconfig <plain groups JSON> <output file>
//
// The plain file holds {"common": {...}, "ios": {...}}. The output is the
// encrypted app configuration: a fresh random key text RSA-encrypted for the
// app's configuration key, and the two groups AES-encrypted under that text
// and the app's key tail and IV (QVAppConfigSettings), as QVAppConfig reads it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <openssl/rand.h>

#include "Foundation/KVJSONReading.h"
#include "LocalServer/KVBrandServicesServer.h"
#include "QVNetworking/QVSafeSettings.h"
#include "QVServices/QVAppConfigSettings.h"

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <plain groups JSON> <output file>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const nlohmann::json plain = KVJSONParse(text);
    if (!plain.is_object()) {
        std::fprintf(stderr, "%s: %s is not a JSON object\n", argv[0], argv[1]);
        return 1;
    }
    unsigned char random[8];
    if (RAND_bytes(random, sizeof random) != 1) return 1;
    std::string keyText;
    for (unsigned char byte : random) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        keyText += hex;
    }

    KVBrandServicesOptions options;
    options.appConfigPublicKeyPEM =
        KVBrandServices::publicKeyOfPrivateKey(QVSafeSettings::sharedInstance().stringPrivateKey().str());
    options.appConfigKeyText = keyText;
    options.appConfigKeyTail = QVAppConfigSettings::sharedInstance().keyTail().str();
    options.appConfigIV = QVAppConfigSettings::sharedInstance().iv().str();
    options.appConfigCommon = plain.value("common", nlohmann::json::object());
    options.appConfigIOS = plain.value("ios", nlohmann::json::object());
    const std::string file = KVBrandServices::makeAppConfigFile(options);
    if (file.empty()) {
        std::fprintf(stderr, "%s: the app's configuration key is unusable\n", argv[0]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << file;
    return out.good() ? 0 : 1;
}
