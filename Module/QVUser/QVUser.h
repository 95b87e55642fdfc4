// The logged-in member's record: one dictionary of attributes, kept in the
// keychain store under "kUserInfoKey" so that it outlives restarts.
//
// Usable from any thread: getters take the record's read lock, setters its
// write lock. Only persist() writes to the keychain store; setters change the
// in-memory record alone.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>

// The keychain store's key of the record.
inline const std::string kUserInfoKey = "kUserInfoKey";

// The attributes: name (the dictionary key) and accessor suffix. Strings are
// stored as JSON strings, integers as JSON numbers.
#define QV_USER_STRING_ATTRIBUTES(X) \
    X(userId, UserId)                \
    X(userName, UserName)            \
    X(avatarUrl, AvatarUrl)          \
    X(token, Token)                  \
    X(mobile, Mobile)                \
    X(idCode, IdCode)                \
    X(cookie, Cookie)
#define QV_USER_INTEGER_ATTRIBUTES(X) \
    X(verifyStatus, VerifyStatus)     \
    X(idType, IdType)                 \
    X(userTag, UserTag)

// Real-name status values of verifyStatus (and the server's "authStatus").
enum : int64_t {
    kQVVerifyStatusNone = 0,
    kQVVerifyStatusVerified = 1,
    kQVVerifyStatusInReview = 2,
    kQVVerifyStatusFailed = 3,
};

class QVUser {
public:
    // Loads the stored record (loadFromDisk).
    QVUser();

    // Replaces the record by the keychain store's "kUserInfoKey" object, or
    // by an empty one when there is none (or it is not an object).
    void loadFromDisk();
    // Allows keychain writes (setCanSynchrnized), then hands a copy of the
    // record to the keychain store, which writes it in the background.
    void persist();
    // Empties the record and removes "kUserInfoKey" from the keychain store.
    // Posts nothing.
    void logout();

    // One attribute: null when absent. Setting nil removes it.
    nlohmann::json objectForKeyedSubscript(const std::string& key) const;
    void setObject(const std::optional<nlohmann::json>& object, const std::string& key);

    // A copy of the whole record; replacing takes a copy (an object; anything
    // else empties the record).
    nlohmann::json userDictionary() const;
    void setUserDictionary(const nlohmann::json& dictionary);

#define QV_USER_DECLARE_STRING(name, Name)   \
    std::optional<std::string> name() const; \
    void set##Name(const std::optional<std::string>& value);
    QV_USER_STRING_ATTRIBUTES(QV_USER_DECLARE_STRING)
#undef QV_USER_DECLARE_STRING
#define QV_USER_DECLARE_INTEGER(name, Name) \
    int64_t name() const;                   \
    void set##Name(int64_t value);
    QV_USER_INTEGER_ATTRIBUTES(QV_USER_DECLARE_INTEGER)
#undef QV_USER_DECLARE_INTEGER

    // Masked forms of mobile and idCode, computed at each read.
    std::string mobileMasking() const;
    std::string idCodeMasking() const;
    // An 11-character mobile keeps its first 3 and last 4 characters around
    // "****"; an 18-character ID number its first 4 and last 3 around 11 "*".
    // A text that already holds "**" is answered unchanged; anything else
    // (nil included) gives "".
    static std::string maskMobile(const std::optional<std::string>& mobile);
    static std::string maskIDCode(const std::optional<std::string>& idCode);

    QVUser(const QVUser&) = delete;
    QVUser& operator=(const QVUser&) = delete;

private:
    std::optional<std::string> stringValue(const std::string& key) const;
    int64_t integerValue(const std::string& key) const;

    mutable std::shared_mutex lock_;
    nlohmann::json userDictionary_ = nlohmann::json::object();
};
