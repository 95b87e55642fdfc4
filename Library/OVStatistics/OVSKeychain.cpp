/*
 * Stores, reads and deletes strings as generic-password keychain items, all starting from the same
 * query so that they address the same entry. Errors are not returned to callers; the numbers 1 to
 * 5 in the log texts tell which call failed.
 */
#include "OVStatistics/OVSKeychain.h"

#include "OVStatistics/OVSAdditionalLogger.h"
#include "Security/Security.h"

namespace {

SecItemQuery keychainQuery(const std::string& key) {
    SecItemQuery query;
    query.itemClass = kSecClassGenericPassword;
    query.account = key;
    return query;
}

}  // namespace

void OVSKeychain::setStringForKey(const std::optional<std::string>& value, const std::string& key) {
    if (key.empty()) return;
    // No value means removal, while an empty string is stored as an entry with empty data.
    if (!value) {
        deleteStringForKey(key);
        return;
    }
    SecItemQuery query = keychainQuery(key);
    query.accessible = kSecAttrAccessibleWhenUnlocked;
    const SecItemData data(value->begin(), value->end());
    SecItemResult found;
    const OSStatus lookup = SecItemCopyMatching(query, &found);
    // The keychain refuses to add an item that already exists, so the lookup decides between
    // adding and updating.
    if (lookup == errSecItemNotFound) {
        query.valueData = data;
        if (OSStatus status = SecItemAdd(query); status != errSecSuccess) {
            OVSLog(3, "KeyChain - key:%s; 2. SecItemAdd failed: %d", key.c_str(), static_cast<int>(status));
        }
    } else if (lookup == errSecSuccess) {
        // Only the data goes into the changes; the query merely selects the item.
        SecItemChanges changes;
        changes.valueData = data;
        if (OSStatus status = SecItemUpdate(query, changes); status != errSecSuccess) {
            OVSLog(3, "KeyChain - key:%s; 1. SecItemUpdate failed: %d", key.c_str(), static_cast<int>(status));
        }
    } else {
        OVSLog(3, "KeyChain - key:%s; 3. SecItemCopyMatching failed: %d", key.c_str(), static_cast<int>(lookup));
    }
}

std::optional<std::string> OVSKeychain::stringForKey(const std::string& key) {
    if (key.empty()) return std::nullopt;
    SecItemQuery query = keychainQuery(key);
    query.returnData = true;
    SecItemResult result;
    const OSStatus status = SecItemCopyMatching(query, &result);
    // A key that was never stored also ends here and is logged. Success without data logs status
    // 0.
    if (status != errSecSuccess || !result.data) {
        OVSLog(3, "KeyChain - key:%s; 4. SecItemCopyMatching failed: %d", key.c_str(), static_cast<int>(status));
        return std::nullopt;
    }
    return std::string(result.data->begin(), result.data->end());
}

void OVSKeychain::deleteStringForKey(const std::string& key) {
    if (key.empty()) return;
    // Deleting an absent key is logged as a failure too, since not-found is not success.
    if (OSStatus status = SecItemDelete(keychainQuery(key)); status != errSecSuccess) {
        OVSLog(3, "KeyChain - key:%s; 5. SecItemDelete failed: %d", key.c_str(), static_cast<int>(status));
    }
}
