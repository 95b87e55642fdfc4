// The key material of the app configuration's two parts, beside the key the
// resource itself carries (RSA-encrypted): the AES key is that key's text
// followed by keyTail (at most 32 bytes in all), the IV is iv. Both are
// settings with built-in defaults, kept masked in the program and unmasked on
// first use; the "AppConfig" module's launch configuration may replace them
// ("keyTail", "iv"), and the resource must then be made with the same values.
#pragma once

#include <mutex>
#include <nlohmann/json.hpp>

#include "QVNetworking/QVSecret.h"

class QVAppConfigSettings {
public:
    static constexpr const char* kKeyTailKey = "keyTail";
    static constexpr const char* kIVKey = "iv";
    static constexpr size_t kIVLength = 16;
    static constexpr size_t kMaxKeyTailLength = 16;

    static QVAppConfigSettings& sharedInstance();

    QVSecret keyTail();
    QVSecret iv();
    // String members of the keys above; a value of the wrong length is
    // refused (the old one kept). Answers false when anything was refused.
    bool apply(const nlohmann::json& settings);
    void resetToDefaults();

private:
    QVAppConfigSettings() = default;
    std::mutex mutex_;
    bool loaded_ = false;
    QVSecret keyTail_;
    QVSecret iv_;
    void loadDefaultsLocked();
};
