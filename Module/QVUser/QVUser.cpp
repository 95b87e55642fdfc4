/*
 * Keeps the member's record as one JSON dictionary in memory, with a copy in the keychain. The
 * generated accessors all go through objectForKeyedSubscript and setObject, which take a shared
 * lock to read and an exclusive one to write. Setters change memory only, so a change outlives the
 * process only after persist. The masking helpers and the payload reader at the end work on values
 * passed to them and do not touch the lock.
 */
#include "QVUser/QVUser.h"
#include "QVUser/QVUserInfoModel.h"

#include <mutex>

#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"
#include "JQKeychainManager/JQKeychainManager.h"

using nlohmann::json;

namespace {

// Integers of the record: numbers (fractions cut toward zero), booleans and
// numeric strings, saturating at the 64-bit range; anything else is 0.
int64_t integerOf(const json& value) { return jqfield::integer(json{{"v", value}}, "v"); }

}  // namespace

QVUser::QVUser() {
    loadFromDisk();
}

void QVUser::loadFromDisk() {
    std::unique_lock lk(lock_);
    std::optional<json> stored = JQKeychainManager::sharedInstance()->getObjectForKey(kUserInfoKey);
    // The member must stay a JSON object, because setObject indexes it by key and nlohmann throws
    // when other types are indexed that way. Nothing stored, or something of another type,
    // therefore becomes an empty object.
    userDictionary_ = stored && stored->is_object() ? std::move(*stored) : json::object();
}

void QVUser::persist() {
    auto keychain = JQKeychainManager::sharedInstance();
    keychain->setCanSynchrnized();
    // A shared lock is enough because the dictionary is only read. It is held through the keychain
    // call, so no setter can change the record halfway through a save.
    std::shared_lock lk(lock_);
    keychain->updateObject(userDictionary_, kUserInfoKey);
}

void QVUser::logout() {
    auto keychain = JQKeychainManager::sharedInstance();
    keychain->setCanSynchrnized();
    // Memory and keychain are cleared under one exclusive lock, so no persist can run between the
    // two steps and write the old record back.
    std::unique_lock lk(lock_);
    userDictionary_ = json::object();
    keychain->updateObject(std::nullopt, kUserInfoKey);
}

json QVUser::objectForKeyedSubscript(const std::string& key) const {
    std::shared_lock lk(lock_);
    auto it = userDictionary_.find(key);
    // Returns a copy that stays valid after the lock is released. A missing key gives JSON null,
    // which stringValue turns into nullopt and integerValue into 0.
    return it == userDictionary_.end() ? json() : *it;
}

void QVUser::setObject(const std::optional<json>& object, const std::string& key) {
    std::unique_lock lk(lock_);
    // nullopt removes the key, while a JSON null passed as a value is stored under it. Both read
    // back as null, but only the second stays in the dictionary.
    if (object)
        userDictionary_[key] = *object;
    else
        userDictionary_.erase(key);
}

json QVUser::userDictionary() const {
    std::shared_lock lk(lock_);
    // The caller gets its own copy, so changing it does not affect the record until it is handed
    // to setUserDictionary.
    return userDictionary_;
}

void QVUser::setUserDictionary(const json& dictionary) {
    std::unique_lock lk(lock_);
    // Replaces the whole record and does not merge; anything but an object empties it, which keeps
    // the rule that the member is an object.
    userDictionary_ = dictionary.is_object() ? dictionary : json::object();
}

std::optional<std::string> QVUser::stringValue(const std::string& key) const {
    const json value = objectForKeyedSubscript(key);
    // Only JSON strings count here; a number stored under the key reads as nullopt and is not
    // converted to text.
    return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

int64_t QVUser::integerValue(const std::string& key) const {
    return integerOf(objectForKeyedSubscript(key));
}

// The accessor's name is also the dictionary key, through #name: an attribute given as (userName,
// UserName) yields userName() and setUserName(), both using "userName". Renaming an attribute
// therefore changes its key, and values saved under the old name are no longer found. Setting
// nullopt erases the entry.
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
    // Text that already holds two stars in a row is returned unchanged, so masking twice gives the
    // same result. This has to come before the length check, which could otherwise blank it.
    if (mobile->find("**") != std::string::npos) return *mobile;
    // A number of any other length gives an empty string, so it is never shown unmasked.
    if (NSStringLength(*mobile) != 11) return "";
    // Keeps the first 3 and last 4 characters: "12345678901" becomes "123****8901".
    return NSStringSubstringToIndex(*mobile, 3) + "****" + NSStringSubstringFromIndex(*mobile, 7);
}

std::string QVUser::maskIDCode(const std::optional<std::string>& idCode) {
    if (!idCode) return "";
    if (idCode->find("**") != std::string::npos) return *idCode;
    if (NSStringLength(*idCode) != 18) return "";
    // Characters 0 to 3 and 15 to 17 are kept and 11 stars replace the rest, so the result still
    // has 4 + 11 + 3 = 18 characters.
    return NSStringSubstringToIndex(*idCode, 4) + std::string(11, '*') + NSStringSubstringFromIndex(*idCode, 15);
}

// The payload is read with the record's own rules for integers and strings.
std::shared_ptr<QVUserInfoModel> QVUserInfoModel::modelWithJSON(const json& object) {
    // A payload that is not an object gives no model at all, so callers must check for nullptr; an
    // object with missing fields still gives one.
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVUserInfoModel>();
    auto text = [&](const char* key) { return jqfield::optTextOrNumber(object, key); };
    auto integer = [&](const char* key) { return jqfield::integer(object, key); };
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
