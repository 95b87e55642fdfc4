// Stand-in for the platform keychain: generic-password items reached through
// the SecItem calls.
//
// Items live in one file outside the app's container (a wiped container keeps
// them, as a reinstall does on the device). The file is written atomically
// with mode 0600, and every item's data is sealed with AES-256-GCM under a
// random device key kept beside it ("<keychain>.key", mode 0600), standing in
// for the device-bound protection of the real keychain. A file that cannot be
// read back (not JSON, wrong shape, failed authentication) is logged, moved
// aside to "<keychain>.corrupt" and replaced by an empty keychain.
//
// Queries are small typed records instead of attribute dictionaries. Every
// call is thread-safe; each one reads the file afresh, so a relaunch in the
// same process sees exactly what was written.
#pragma once

#include "Foundation/NSData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using OSStatus = int32_t;

enum : OSStatus {
    errSecSuccess = 0,
    errSecUnimplemented = -4,
    errSecIO = -36,
    errSecParam = -50,
    errSecAllocate = -108,
    errSecNotAvailable = -25291,
    errSecAuthFailed = -25293,
    errSecDuplicateItem = -25299,
    errSecItemNotFound = -25300,
    errSecInteractionNotAllowed = -25308,
    errSecDecode = -26275,
};

// kSecClass values. Only generic passwords are kept by this keychain.
enum class SecClass { GenericPassword };
inline constexpr SecClass kSecClassGenericPassword = SecClass::GenericPassword;

// kSecAttrAccessible values.
enum class SecAccessibility {
    WhenUnlocked,
    AfterFirstUnlock,
    WhenPasscodeSetThisDeviceOnly,
    WhenUnlockedThisDeviceOnly,
    AfterFirstUnlockThisDeviceOnly,
};
inline constexpr SecAccessibility kSecAttrAccessibleWhenUnlocked = SecAccessibility::WhenUnlocked;
inline constexpr SecAccessibility kSecAttrAccessibleAfterFirstUnlock = SecAccessibility::AfterFirstUnlock;
inline constexpr SecAccessibility kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly =
    SecAccessibility::WhenPasscodeSetThisDeviceOnly;
inline constexpr SecAccessibility kSecAttrAccessibleWhenUnlockedThisDeviceOnly =
    SecAccessibility::WhenUnlockedThisDeviceOnly;
inline constexpr SecAccessibility kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly =
    SecAccessibility::AfterFirstUnlockThisDeviceOnly;

using SecItemData = NSData;

// A query or an attribute set, as the dictionaries the calls take.
// Unset members are not part of it.
//
// Matching (SecItemCopyMatching, SecItemUpdate, SecItemDelete): the class must
// be set; account, service, access group and accessibility, when set, must
// equal the item's. An item is unique by class, account, service (an unset
// service is the empty one) and access group; adding a second one with the
// same key answers errSecDuplicateItem whatever its accessibility.
struct SecItemQuery {
    std::optional<SecClass> itemClass;            // kSecClass
    std::optional<std::string> account;           // kSecAttrAccount
    std::optional<std::string> service;           // kSecAttrService
    std::optional<std::string> accessGroup;       // kSecAttrAccessGroup
    std::optional<SecAccessibility> accessible;   // kSecAttrAccessible
    std::optional<SecItemData> valueData;         // kSecValueData (SecItemAdd)
    bool returnData = false;                      // kSecReturnData
    bool returnAttributes = false;                // kSecReturnAttributes
};

// The attributes of a stored item, as answered for kSecReturnAttributes.
struct SecItemAttributes {
    SecClass itemClass = kSecClassGenericPassword;
    std::string account;
    std::string service;
    std::string accessGroup;
    SecAccessibility accessible = kSecAttrAccessibleWhenUnlocked;
};

// What a call answers through its result argument (first matching item).
struct SecItemResult {
    std::optional<SecItemData> data;
    std::optional<SecItemAttributes> attributes;
};

// The attributes SecItemUpdate may change.
struct SecItemChanges {
    std::optional<std::string> account;
    std::optional<std::string> service;
    std::optional<SecAccessibility> accessible;
    std::optional<SecItemData> valueData;
};

// Adds an item with the query's attributes and data. Unset accessibility is
// "when unlocked"; unset access group is the default one (see below). With
// returnData / returnAttributes and a result, answers the new item.
OSStatus SecItemAdd(const SecItemQuery& attributes, SecItemResult* result = nullptr);
// Finds the first item matching the query and answers what it asks for.
OSStatus SecItemCopyMatching(const SecItemQuery& query, SecItemResult* result);
// Changes every item matching the query. Asking for results is a parameter error.
OSStatus SecItemUpdate(const SecItemQuery& query, const SecItemChanges& changes);
// Deletes every item matching the query. Asking for results is a parameter error.
OSStatus SecItemDelete(const SecItemQuery& query);

// ---------------------------------------------------------------- settings

// The keychain file: the environment variable KV_KEYCHAIN when set, else the
// path given here (empty: none), else "$HOME/.korvane/keychain.json".
void SecKeychainSetPath(const std::string& path);
std::string SecKeychainGetPath();

// The access group new items get when the query names none: the team
// identifier, a dot, the app's group. Environment variable
// KV_KEYCHAIN_ACCESS_GROUP, else the value given here (empty: none), else
// "KVTEAM0001.com.korvane.mall".
void SecKeychainSetDefaultAccessGroup(const std::string& group);
std::string SecKeychainGetDefaultAccessGroup();

// ---------------------------------------------------------------- test hooks

enum class SecKeychainOperation { Add, CopyMatching, Update, Delete };

// Makes the next `count` calls of the operation fail with the status without
// touching the keychain (count < 0: every call until the hooks are reset).
void SecKeychainInjectFailure(SecKeychainOperation operation, OSStatus status, int count = 1);
// Called at the start of every operation, on the caller's thread and before
// the keychain is locked (a test can move a manual clock here). Must not call
// the SecItem functions.
void SecKeychainSetOperationObserver(std::function<void(SecKeychainOperation)> observer);
// Clears injected failures and the observer.
void SecKeychainResetTestHooks();
