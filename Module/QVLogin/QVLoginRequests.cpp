/*
 * Holds the SMS-code and login requests together with the signing setting they need. fillForMobile
 * takes the clock, asks QVLoginSettings for the constant in force and signs with it;
 * modelToJSONObject later writes whatever fields are set. The override of the constant is shared
 * by the whole process and guarded by one mutex.
 */
#include "QVLogin/QVLoginRequests.h"

#include <cstdlib>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "JQFoundation/NSString+JQEncode.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVSafeBase.h"

OBJC_REGISTER(QVCodeSendRequest);
OBJC_REGISTER(QVLoginRequest);

namespace {

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

// Empty means no override. As a function-local static it is created at first use, so other static
// initialisers may call in early; callers hold settingsMutex.
std::optional<std::string>& overrideSlot() {
    static std::optional<std::string> value;
    return value;
}

// Uppercase hex digits are refused as well.
bool isSignConstant(const std::string& value) {
    return value.size() == 32 && value.find_first_not_of("0123456789abcdef") == std::string::npos;
}

void put(nlohmann::json& object, const char* key, const std::optional<std::string>& value) {
    if (value) object[key] = *value;
}

}  // namespace

std::string QVLoginSettings::codeSignConstant() {
    {
        std::lock_guard lk(settingsMutex());
        // Returns a copy made under the lock, so a later set cannot change it.
        if (overrideSlot()) return *overrideSlot();
    }
    const char* value = std::getenv("KV_VCODE_SIGN_CONSTANT");
    // A malformed environment value is passed over and the built-in one applies.
    if (value && isSignConstant(value)) return value;
    return kDefaultCodeSignConstant;
}

bool QVLoginSettings::setCodeSignConstant(std::optional<std::string> constant) {
    if (constant && !isSignConstant(*constant)) return false;
    std::lock_guard lk(settingsMutex());
    // Passing nullopt clears the override and brings back the environment or built-in value.
    overrideSlot() = std::move(constant);
    return true;
}

std::string QVLoginSettings::signature(const std::string& constant, const std::string& mobile,
                                       const std::string& timestamp) {
    return MD5(NSStringFormat("%s%s%s", constant.c_str(), mobile.c_str(), timestamp.c_str())).value_or("");
}

nlohmann::json QVCodeSendRequest::modelToJSONObject() const {
    nlohmann::json object = nlohmann::json::object();
    put(object, "mobile", mobile);
    put(object, "md5", md5);
    put(object, "timestamp", timestamp);
    return object;
}

void QVCodeSendRequest::fillForMobile(const std::string& text) {
    mobile = text;
    // Seconds become whole milliseconds: 1.5 gives "1500".
    timestamp = NSStringFormat("%.0f", KVClock::wallNow() * 1000);
    md5 = QVLoginSettings::signature(QVLoginSettings::codeSignConstant(), text, *timestamp);
}

nlohmann::json QVLoginRequest::modelToJSONObject() const {
    nlohmann::json object = nlohmann::json::object();
    put(object, "mobile", mobile);
    put(object, "vCode", vCode);
    put(object, "ydToken", ydToken);
    put(object, "ydLogId", ydLogId);
    return object;
}

HTTPHeaderFields QVLoginRequest::requestHeader() const {
    HTTPHeaderFields headers;
    const QVSafeObj key = QVSafeBase::getKey(kQVSafeKeyImageName);
    if (key.fileMD5) headers[kQVInfoHeader] = *key.fileMD5;
    return headers;
}
