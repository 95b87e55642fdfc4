/*
 * Chooses the signature constant and computes the signature. An override set in the process wins
 * over the environment, which wins over the built-in value, and the choice is made anew at each
 * call.
 */
#include "QVLogin/QVLoginSettings.h"

#include <cstdlib>
#include <mutex>

#include "Foundation/NSString.h"
#include "JQFoundation/NSString+JQEncode.h"

namespace {

// Guards overrideSlot, which is reachable from any thread.
std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

std::optional<std::string>& overrideSlot() {
    static std::optional<std::string> value;
    return value;
}

bool isSignConstant(const std::string& value) {
    return value.size() == 32 && value.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::string QVLoginSettings::codeSignConstant() {
    {
        std::lock_guard lk(settingsMutex());
        if (overrideSlot()) return *overrideSlot();
    }
    const char* value = std::getenv("KV_VCODE_SIGN_CONSTANT");
    if (value && isSignConstant(value)) return value;
    return kDefaultCodeSignConstant;
}

bool QVLoginSettings::setCodeSignConstant(std::optional<std::string> constant) {
    // Checked before the lock and the assignment, so a refused value leaves the slot untouched;
    // nullopt passes and clears it.
    if (constant && !isSignConstant(*constant)) return false;
    std::lock_guard lk(settingsMutex());
    overrideSlot() = std::move(constant);
    return true;
}

std::string QVLoginSettings::signature(const std::string& constant, const std::string& mobile,
                                       const std::string& timestamp) {
    // Yields an empty string when no digest could be computed.
    return MD5(NSStringFormat("%s%s%s", constant.c_str(), mobile.c_str(), timestamp.c_str())).value_or("");
}
