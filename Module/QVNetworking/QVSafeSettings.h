// The secret values of the request-security helpers: the request IV, the
// suffix of the image-derived request key, the filler used when no key image
// can be read, and the two RSA private keys.
//
// They are settings. Each has a built-in default that is kept masked inside
// the program and unmasked on first use; the launch configuration can
// replace any of them (apply). The unmasked values live in wiped buffers
// (zero-filled when dropped and at exit). Nothing here logs a value or
// writes one to a file.
#pragma once

#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "QVNetworking/QVSecret.h"

class QVSafeSettings {
public:
    // Keys of the launch-configuration settings that apply() reads.
    static constexpr const char* kRequestIVKey = "requestIV";
    static constexpr const char* kKeySuffixKey = "keySuffix";
    static constexpr const char* kFallbackFillerKey = "fallbackFiller";
    static constexpr const char* kStringPrivateKeyKey = "rsaStringPrivateKey";
    static constexpr const char* kDataPrivateKeyKey = "rsaDataPrivateKey";

    // Fixed lengths (bytes of ASCII text).
    static constexpr size_t kRequestIVLength = 16;
    static constexpr size_t kKeySuffixLength = 2;
    static constexpr size_t kFallbackFillerLength = 32;

    // The process's settings; wiped at exit.
    static QVSafeSettings& sharedInstance();

    // Each value, unmasked on first use and kept for the process.
    QVSecret requestIV();
    QVSecret keySuffix();
    QVSecret fallbackFiller();
    // The private-key texts: PEM, or the Base64 of the DER key (PKCS#8 or
    // PKCS#1) without armour.
    QVSecret stringPrivateKey();
    QVSecret dataPrivateKey();

    // Replaces values from a settings object (the launch configuration's
    // section of the networking module). Only string members of the keys
    // above are read; a value of the wrong length is refused and the old one
    // kept. Answers false when anything was refused.
    bool apply(const nlohmann::json& settings);

    // Each change increases it; users of derived state (the parsed RSA keys)
    // rebuild it when it moved.
    uint64_t generation() const;

    // Back to the built-in defaults (tests).
    void resetToDefaults();

    QVSafeSettings(const QVSafeSettings&) = delete;
    QVSafeSettings& operator=(const QVSafeSettings&) = delete;
    ~QVSafeSettings();

private:
    QVSafeSettings() = default;
    struct Values {
        QVSecret requestIV, keySuffix, fallbackFiller, stringPrivateKey, dataPrivateKey;
    };
    Values& valuesLocked();

    mutable std::mutex mutex_;
    std::optional<Values> values_;
    uint64_t generation_ = 0;
};
