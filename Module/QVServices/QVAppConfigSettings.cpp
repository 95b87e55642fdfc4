/*
 * Keeps the key tail and the IV in one process-wide object and hands out copies under one mutex.
 * Reading, applying and resetting all make sure the defaults are loaded first, so apply works on a
 * complete pair and a later read does not overwrite what it stored. Applied values last until
 * resetToDefaults.
 */
#include "QVServices/QVAppConfigSettings.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr uint8_t kMask = 0x5A;
// The defaults, masked so that they do not sit in the program as text.
constexpr uint8_t kKeyTailMasked[] = {0x0b, 0x2c, 0x6d, 0x79, 0x3b, 0x2a, 0x2a, 0x19,
                                      0x35, 0x34, 0x3c, 0x33, 0x3d, 0x7b, 0x68, 0x6c};
constexpr uint8_t kIVMasked[] = {0x6a, 0x6b, 0x6a, 0x68, 0x6a, 0x69, 0x6a, 0x6e,
                                 0x6a, 0x6f, 0x6a, 0x6c, 0x6a, 0x6d, 0x6a, 0x62};

// N is deduced from the array, so no length is passed; XOR with the same mask restores each byte.
template <size_t N>
QVSecret unmask(const uint8_t (&masked)[N]) {
    std::string text(N, '\0');
    for (size_t i = 0; i < N; ++i) text[i] = static_cast<char>(masked[i] ^ kMask);
    QVSecret secret(text);
    std::fill(text.begin(), text.end(), '\0');
    return secret;
}

}  // namespace

QVAppConfigSettings& QVAppConfigSettings::sharedInstance() {
    static QVAppConfigSettings settings;
    return settings;
}

// The caller must hold mutex_, which is not recursive, so this must not lock it.
void QVAppConfigSettings::loadDefaultsLocked() {
    if (loaded_) return;
    keyTail_ = unmask(kKeyTailMasked);
    iv_ = unmask(kIVMasked);
    loaded_ = true;
}

QVSecret QVAppConfigSettings::keyTail() {
    std::lock_guard lock(mutex_);
    loadDefaultsLocked();
    return keyTail_;
}

QVSecret QVAppConfigSettings::iv() {
    std::lock_guard lock(mutex_);
    loadDefaultsLocked();
    return iv_;
}

// Each member is judged alone: with a 17-byte keyTail and a 16-byte iv, the iv is taken, the
// keyTail kept as it was, and the answer is false. Missing or non-string members are passed over
// without counting as refused.
bool QVAppConfigSettings::apply(const nlohmann::json& settings) {
    std::lock_guard lock(mutex_);
    loadDefaultsLocked();
    if (!settings.is_object()) return true;
    bool accepted = true;
    if (auto it = settings.find(kKeyTailKey); it != settings.end() && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        if (!text.empty() && text.size() <= kMaxKeyTailLength) keyTail_ = QVSecret(text);
        else accepted = false;
    }
    if (auto it = settings.find(kIVKey); it != settings.end() && it->is_string()) {
        const auto& text = it->get_ref<const std::string&>();
        if (text.size() == kIVLength) iv_ = QVSecret(text);
        else accepted = false;
    }
    return accepted;
}

void QVAppConfigSettings::resetToDefaults() {
    std::lock_guard lock(mutex_);
    // With the flag still set, the load would return at once and keep the applied values.
    loaded_ = false;
    loadDefaultsLocked();
}
