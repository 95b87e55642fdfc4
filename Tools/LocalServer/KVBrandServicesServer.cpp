/*
 * Answers three routes: token binding and push delivery on the API host, and an encrypted
 * configuration file on the CDN host. What the steering calls and binding calls leave behind
 * (recorded calls, failure count, undecryptable flag) is JSON in the server's state under
 * "services"; the options and the push callback sit in a separate table keyed by the server's
 * address. install() has to run before setPushSink(), because it starts that table entry afresh
 * and drops an earlier sink. A configuration request reads both places and builds the file anew,
 * the key text under RSA and the two groups under AES.
 */
#include "LocalServer/KVBrandServicesServer.h"

#include <map>
#include <memory>
#include <mutex>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandServices {
namespace {

using kvserver::base64;
using kvserver::stringField;

constexpr const char* kServicesStateKey = "services";

// Held outside the JSON state, since a std::function cannot be stored there; clearing that state
// therefore leaves the options and the sink in place.
struct Extras {
    KVBrandServicesOptions options;
    PushSink sink;
};

// Held just while an entry is looked up or replaced. The shared_ptr handed out keeps an Extras
// alive even if install() puts a new one in its slot meanwhile.
std::mutex gExtrasMutex;
std::map<const KVLocalServer*, std::shared_ptr<Extras>> gExtras;

// Makes an empty entry on first use, so a server without install() has no sink and no public key,
// and its configuration file is "".
std::shared_ptr<Extras> extrasOf(KVLocalServer& server) {
    std::lock_guard lock(gExtrasMutex);
    auto& slot = gExtras[&server];
    if (!slot) slot = std::make_shared<Extras>();
    return slot;
}

std::string rsaEncrypt(const std::string& publicKeyPEM, const std::string& plain) {
    BIO* bio = BIO_new_mem_buf(publicKeyPEM.data(), static_cast<int>(publicKeyPEM.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key) return "";
    std::string result;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    size_t length = 0;
    // The first EVP_PKEY_encrypt gets no output buffer and just reports the space needed; the
    // second writes the cipher text and sets length to its true size. A 2048-bit key gives 256
    // bytes, 344 characters in Base64. The padding takes at least 11 of those bytes, so a text
    // over 245 bytes fails and the result stays "".
    if (ctx && EVP_PKEY_encrypt_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_encrypt(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) > 0) {
        std::vector<unsigned char> out(length);
        if (EVP_PKEY_encrypt(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(plain.data()),
                             plain.size()) > 0)
            result = base64(out.data(), length);
    }
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    return result;
}

// The app's text cipher: key text zero-padded to 32 bytes, IV text to 16.
std::string aesEncrypt(const std::string& plain, const std::string& keyText, const std::string& ivText, bool cutShort) {
    unsigned char key[32] = {0};
    unsigned char iv[16] = {0};
    std::copy_n(keyText.begin(), std::min<size_t>(keyText.size(), 32), key);
    std::copy_n(ivText.begin(), std::min<size_t>(ivText.size(), 16), iv);
    // CBC padding adds 1 to 16 bytes, so 32 spare bytes are enough: the 2-byte "{}" becomes 16
    // bytes, a 16-byte text becomes 32.
    std::vector<unsigned char> out(plain.size() + 32);
    int length = 0, tail = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv);
    EVP_EncryptUpdate(ctx, out.data(), &length, reinterpret_cast<const unsigned char*>(plain.data()),
                      static_cast<int>(plain.size()));
    // The padded last block goes right behind what EVP_EncryptUpdate wrote, so the cipher text is
    // length + tail bytes long.
    EVP_EncryptFinal_ex(ctx, out.data() + length, &tail);
    EVP_CIPHER_CTX_free(ctx);
    size_t total = static_cast<size_t>(length + tail);
    // One byte less, say 15 instead of 16, is no longer a multiple of the block size, and a padded
    // CBC decryption fails on that at its final step.
    if (cutShort && total > 0) --total;
    return base64(out.data(), total);
}

// Two digits stand for one byte: "0aff" passes, while "abc", "0AFF" and "" do not.
bool lowerHexOfEvenLength(const std::string& token) {
    return !token.empty() && token.size() % 2 == 0 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

void install(KVLocalServer& server, KVBrandServicesOptions options) {
    {
        // A server made later at the same address must not inherit this
        // one's push sink (it may point into objects that are gone).
        std::lock_guard lock(gExtrasMutex);
        // The map is indexed directly because the lock is already held here; extrasOf() would lock
        // the same non-recursive mutex a second time.
        gExtras[&server] = std::make_shared<Extras>();
        gExtras[&server]->options = std::move(options);
    }
    server.route(KVServerHost::API, "POST", "/push/client/entry.do", [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        // A body that is no object is recorded as an empty one, because "member" and "answered"
        // need an object to go into.
        nlohmann::json call = body.is_object() ? body : nlohmann::json::object();
        call["member"] = request.header("QV-Token");
        int code = kQVNetSuccessCode;
        std::string message = "success";
        const std::string func = stringField(body, "func");
        if (stringField(body, "appid") != "1111" || (func != "adduser" && func != "removeuser") || stringField(body, "uid").empty() ||
            !lowerHexOfEvenLength(stringField(body, "token"))) {
            code = kQVNetShowMessageCode;
            message = "参数错误";
        }
        server.updateState([&](nlohmann::json& all) {
            nlohmann::json& state = all[kServicesStateKey];
            if (!state.is_object()) state = nlohmann::json::object();
            // Only calls that passed the checks above use up the count. After failBindings(server,
            // 2) a call with a bad token still gets 4010 and leaves the 2 alone; the next two good
            // calls get 5000 and the third gets 2000.
            if (code == kQVNetSuccessCode && state.value("failBindings", 0) > 0) {
                state["failBindings"] = state["failBindings"].get<int>() - 1;
                code = 5000;
                message = "push service unavailable";
            }
            call["answered"] = code;
            // The first push_back turns the absent entry into an array. Refused calls are kept as
            // well, told apart by "answered".
            state["bindings"].push_back(call);
        });
        return KVServerResponse::envelope(code == kQVNetSuccessCode ? nlohmann::json::object() : nlohmann::json(),
                                          code, message);
    });
    server.route(KVServerHost::API, "POST", "/xhr/local/push/deliver", [&server](const KVServerRequest& request) {
        const nlohmann::json body = request.json();
        if (!body.is_object() || !body.contains("userInfo") || !body["userInfo"].is_object())
            return KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, "userInfo must be an object");
        deliverPush(server, body["userInfo"], body.value("tap", false));
        return KVServerResponse::envelope(nlohmann::json::object());
    });
    server.route(KVServerHost::CDN, "GET", kAppConfigPath, [&server](const KVServerRequest&) {
        // Built for each request, so a changed undecryptable flag shows in the very next download.
        const std::string file = appConfigFile(server);
        if (file.empty()) return KVServerResponse::text("not found", "text/plain;charset=UTF-8", 404);
        return KVServerResponse::text(file, "application/json;charset=UTF-8");
    });
}

nlohmann::json bindings(KVLocalServer& server) {
    const nlohmann::json state = server.state(kServicesStateKey);
    return state.is_object() && state.contains("bindings") ? state["bindings"] : nlohmann::json::array();
}

void failBindings(KVLocalServer& server, int count) {
    server.updateState([&](nlohmann::json& all) { all[kServicesStateKey]["failBindings"] = count; });
}

void setPushSink(KVLocalServer& server, PushSink sink) { extrasOf(server)->sink = std::move(sink); }

void deliverPush(KVLocalServer& server, const nlohmann::json& userInfo, bool tapped) {
    // The sink is copied and then called with the table's lock released, so it may itself call
    // setPushSink() without blocking or destroying the function that is running.
    PushSink sink = extrasOf(server)->sink;
    if (sink) sink(userInfo, tapped);
}

void setAppConfigUndecryptable(KVLocalServer& server, bool undecryptable) {
    server.updateState([&](nlohmann::json& all) { all[kServicesStateKey]["undecryptable"] = undecryptable; });
}

std::string appConfigFile(KVLocalServer& server) {
    const nlohmann::json state = server.state(kServicesStateKey);
    return makeAppConfigFile(extrasOf(server)->options, state.is_object() && state.value("undecryptable", false));
}

std::string makeAppConfigFile(const KVBrandServicesOptions& options, bool broken) {
    if (options.appConfigPublicKeyPEM.empty()) return "";
    // Only the key text travels in the file; the reader has to append the tail itself to get the
    // AES key. The default text has 16 bytes, which leaves 16 for the tail, and aesEncrypt()
    // ignores whatever goes past 32.
    const std::string key = rsaEncrypt(options.appConfigPublicKeyPEM, options.appConfigKeyText);
    if (key.empty()) return "";
    const std::string aesKey = options.appConfigKeyText + options.appConfigKeyTail;
    const nlohmann::json file = {
        {"config",
         {{"key", key},
          {"common", aesEncrypt(options.appConfigCommon.dump(), aesKey, options.appConfigIV, broken)},
          {"ios", aesEncrypt(options.appConfigIOS.dump(), aesKey, options.appConfigIV, broken)}}}};
    return file.dump();
}

std::string publicKeyOfPrivateKey(const std::string& privateKeyText) {
    auto readKey = [](const std::string& pem) {
        BIO* in = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        EVP_PKEY* key = in ? PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr) : nullptr;
        BIO_free(in);
        return key;
    };
    EVP_PKEY* key = nullptr;
    if (privateKeyText.find("-----BEGIN") != std::string::npos) {
        key = readKey(privateKeyText);
    } else {
        // Base64 of the DER key without armour: try PKCS#8, then PKCS#1.
        for (const char* label : {"PRIVATE KEY", "RSA PRIVATE KEY"}) {
            std::string pem = std::string("-----BEGIN ") + label + "-----\n";
            // PEM bodies are wrapped at 64 characters: a text of 1624 becomes 25 full lines and
            // one of 24.
            for (size_t i = 0; i < privateKeyText.size(); i += 64) pem += privateKeyText.substr(i, 64) + "\n";
            pem += std::string("-----END ") + label + "-----\n";
            if ((key = readKey(pem))) break;
        }
    }
    if (!key) return "";
    BIO* out = BIO_new(BIO_s_mem());
    std::string pem;
    if (PEM_write_bio_PUBKEY(out, key) > 0) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(out, &data);
        // data points into the BIO's own buffer, so the text has to be copied out before BIO_free.
        pem.assign(data, static_cast<size_t>(length));
    }
    BIO_free(out);
    EVP_PKEY_free(key);
    return pem;
}

}  // namespace KVBrandServices
