// The keychain's item calls and the typed records they take in place of
// attribute dictionaries.
#pragma once

#include <optional>
#include <string>

#include "Foundation/NSData.h"
#include "Security/SecBase.h"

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
