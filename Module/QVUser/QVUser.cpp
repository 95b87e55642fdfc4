#include "QVUser/QVUser.h"
#include "QVUser/QVUserInfoModel.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>

#include "JQKeychainManager/JQKeychainManager.h"
#include "Foundation/NSString.h"

namespace {

using nlohmann::json;

// Integers of the record and of server payloads: JSON numbers (fractions cut
// toward zero), booleans and numeric strings; anything else is 0.
int64_t integerOf(const json& value) {
    if (value.is_number_integer()) return value.get<int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d)) return 0;
        if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        errno = 0;
        char* end = nullptr;
        const long long v = std::strtoll(s.c_str(), &end, 10);
        return errno == 0 && end != s.c_str() ? static_cast<int64_t>(v) : 0;
    }
    return 0;
}

std::optional<std::string> stringOf(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
    if (value.is_number_float()) return value.dump();
    return std::nullopt;
}

}  // namespace

QVUser::QVUser() {
    loadFromDisk();
}

void QVUser::loadFromDisk() {
    std::unique_lock lk(lock_);
    std::optional<json> stored = JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey);
    userDictionary_ = stored && stored->is_object() ? std::move(*stored) : json::object();
}

void QVUser::persist() {
    auto keychain = JQKeychainManager::sharedInstance();
    keychain->setCanSynchrnized();
    std::shared_lock lk(lock_);
    keychain->updateObject(userDictionary_, kUserInfoKey);
}

void QVUser::logout() {
    auto keychain = JQKeychainManager::sharedInstance();
    keychain->setCanSynchrnized();
    std::unique_lock lk(lock_);
    userDictionary_ = json::object();
    keychain->updateObject(std::nullopt, kUserInfoKey);
}

json QVUser::objectForKeyedSubscript(const std::string& key) const {
    std::shared_lock lk(lock_);
    auto it = userDictionary_.find(key);
    return it == userDictionary_.end() ? json() : *it;
}

void QVUser::setObject(const std::optional<json>& object, const std::string& key) {
    std::unique_lock lk(lock_);
    if (object)
        userDictionary_[key] = *object;
    else
        userDictionary_.erase(key);
}

json QVUser::userDictionary() const {
    std::shared_lock lk(lock_);
    return userDictionary_;
}

void QVUser::setUserDictionary(const json& dictionary) {
    std::unique_lock lk(lock_);
    userDictionary_ = dictionary.is_object() ? dictionary : json::object();
}

std::optional<std::string> QVUser::stringValue(const std::string& key) const {
    const json value = objectForKeyedSubscript(key);
    return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

int64_t QVUser::integerValue(const std::string& key) const {
    return integerOf(objectForKeyedSubscript(key));
}

#define QV_USER_DEFINE_STRING(name, Name)                                     \
    std::optional<std::string> QVUser::name() const {                         \
        return stringValue(#name);                                            \
    }                                                                         \
    void QVUser::set##Name(const std::optional<std::string>& value) {         \
        setObject(value ? std::optional<json>(*value) : std::nullopt, #name); \
    }
QV_USER_STRING_ATTRIBUTES(QV_USER_DEFINE_STRING)
#undef QV_USER_DEFINE_STRING

#define QV_USER_DEFINE_INTEGER(name, Name)  \
    int64_t QVUser::name() const {          \
        return integerValue(#name);         \
    }                                       \
    void QVUser::set##Name(int64_t value) { \
        setObject(json(value), #name);      \
    }
QV_USER_INTEGER_ATTRIBUTES(QV_USER_DEFINE_INTEGER)
#undef QV_USER_DEFINE_INTEGER

std::string QVUser::mobileMasking() const {
    return maskMobile(mobile());
}

std::string QVUser::idCodeMasking() const {
    return maskIDCode(idCode());
}

std::string QVUser::maskMobile(const std::optional<std::string>& mobile) {
    if (!mobile) return "";
    if (mobile->find("**") != std::string::npos) return *mobile;
    if (NSStringLength(*mobile) != 11) return "";
    return NSStringSubstringToIndex(*mobile, 3) + "****" + NSStringSubstringFromIndex(*mobile, 7);
}

std::string QVUser::maskIDCode(const std::optional<std::string>& idCode) {
    if (!idCode) return "";
    if (idCode->find("**") != std::string::npos) return *idCode;
    if (NSStringLength(*idCode) != 18) return "";
    return NSStringSubstringToIndex(*idCode, 4) + std::string(11, '*') + NSStringSubstringFromIndex(*idCode, 15);
}

// The payload is read with the record's own rules for integers and strings.
std::shared_ptr<QVUserInfoModel> QVUserInfoModel::modelWithJSON(const json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVUserInfoModel>();
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = object.find(key);
        return it == object.end() ? std::nullopt : stringOf(*it);
    };
    auto integer = [&](const char* key) -> int64_t {
        auto it = object.find(key);
        return it == object.end() ? 0 : integerOf(*it);
    };
    model->userId = text("userId");
    model->idCode = text("idCode");
    model->idType = integer("idType");
    model->mobile = text("mobile");
    model->token = text("token");
    model->userName = text("userName");
    model->verifyStatus = integer("verifyStatus");
    model->userTag = integer("userTag");
    model->cookie = text("cookie");
    model->avatarUrl = text("avatarUrl");
    return model;
}
