// The launch configuration on the way the app reads it: the encrypted
// resource is decrypted, its YAML list read, and each one-key item recorded
// as a module's settings. The input is the configuration's text; it is
// encrypted as the build does, then read back, and the input's own bytes are
// also offered to the decryption as a damaged resource.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "JQPlatform/JQLaunchConfiguration.h"
#include "JQPlatform/JQLifecycleManager.h"

namespace {
const std::string kPassword = "k0rv4n3-fuzz-pw!";
const std::vector<uint8_t> kSalt = {1, 2, 3, 4, 5, 6, 7, 8};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)JQLaunchConfiguration::decrypt(std::vector<uint8_t>(data, data + size), kPassword);

    const auto sealed = JQLaunchConfiguration::encrypt(text, kPassword, kSalt);
    const auto plain = JQLaunchConfiguration::decrypt(sealed, kPassword);
    if (!plain || *plain != text) __builtin_trap();

    std::string error;
    const auto doc = JQLaunchConfiguration::parseYAML(*plain, &error);
    if (!doc) return 0;
    const auto manager = JQLifecycleManager::instance();
    manager->loadAllAppLifecycle(*doc);
    if (doc->is_array()) {
        for (const auto& item : *doc) {
            if (item.is_object() && !item.empty()) (void)JQLifecycleManager::configurationForModuleNamed(item.begin().key());
        }
    }
    (void)JQLifecycleManager::configurationForModuleNamed("RouterScheme");
    JQLifecycleManager::resetForTesting();
    return 0;
}
