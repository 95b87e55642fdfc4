/*
 * Adds, finds, changes and deletes keychain items, treating each call as one transaction on the
 * whole file. A call runs the test hooks, checks its query, takes a process-wide mutex and loads
 * the items into a fresh KeychainFile; it then works on them in memory and, if it changes them,
 * saves. No items are kept between calls, so a return before save() drops the change.
 */
#include "Security/SecItem.h"

#include "Security/KeychainFile.h"
#include "Security/SecKeychain.h"
#include "Security/SecKeychainHooks.h"

#include <openssl/crypto.h>

#include <mutex>

namespace {

using kv::security::enterOperation;
using kv::security::KeychainFile;
using kv::security::StoredItem;

// Releases this thread's OpenSSL state when an operation ends. Keychain work
// runs on pool threads that outlive OpenSSL's own clean-up at exit, which
// would otherwise strand their per-thread random generators.
struct ThreadCryptoRelease {
    ThreadCryptoRelease() = default;
    ThreadCryptoRelease(const ThreadCryptoRelease&) = delete;
    ThreadCryptoRelease& operator=(const ThreadCryptoRelease&) = delete;
    ~ThreadCryptoRelease() { OPENSSL_thread_stop(); }
};

// Serialises every read-modify-write of the keychain file in this process.
std::mutex& keychainMutex() {
    static std::mutex m;
    return m;
}

bool validText(const std::optional<std::string>& text) {
    return !text || kv::security::isValidText(*text);
}

// Class set and every text attribute valid UTF-8, as the platform's strings are.
bool validQuery(const SecItemQuery& q) {
    return q.itemClass && validText(q.account) && validText(q.service) && validText(q.accessGroup);
}

// An unset member matches any item, while a set empty string matches only an empty attribute. With
// items a/x and a/y (account/service), a query for account a alone matches both; adding service ""
// matches neither.
bool matches(const StoredItem& item, const SecItemQuery& q) {
    if (q.itemClass && *q.itemClass != item.attributes.itemClass) return false;
    if (q.account && *q.account != item.attributes.account) return false;
    if (q.service && *q.service != item.attributes.service) return false;
    if (q.accessGroup && *q.accessGroup != item.attributes.accessGroup) return false;
    if (q.accessible && *q.accessible != item.attributes.accessible) return false;
    return true;
}

bool samePrimaryKey(const SecItemAttributes& a, const SecItemAttributes& b) {
    return a.itemClass == b.itemClass && a.account == b.account && a.service == b.service &&
           a.accessGroup == b.accessGroup;
}

// Clears the result first, so a field the query did not ask for ends up unset rather than stale
// from an earlier call.
void fillResult(const StoredItem& item, const SecItemQuery& q, SecItemResult* result) {
    if (!result) return;
    *result = {};
    if (q.returnData) result->data = item.data;
    if (q.returnAttributes) result->attributes = item.attributes;
}

}  // namespace

OSStatus SecItemAdd(const SecItemQuery& attributes, SecItemResult* result) {
    // An injected status wins over the parameter check, so even an invalid query gets it.
    if (OSStatus injected = enterOperation(SecKeychainOperation::Add)) return injected;
    if (!validQuery(attributes)) return errSecParam;

    StoredItem item;
    item.attributes.itemClass = *attributes.itemClass;
    item.attributes.account = attributes.account.value_or("");
    item.attributes.service = attributes.service.value_or("");
    item.attributes.accessGroup = attributes.accessGroup.value_or(SecKeychainGetDefaultAccessGroup());
    item.attributes.accessible = attributes.accessible.value_or(kSecAttrAccessibleWhenUnlocked);
    item.data = attributes.valueData.value_or(SecItemData{});
    // The default group can come from the environment or a setter, which validQuery never saw, so
    // the group is checked once resolved.
    if (!kv::security::isValidText(item.attributes.accessGroup)) return errSecParam;

    // Declared before the lock and so destroyed after it: the OpenSSL clean-up runs once the file
    // object is gone and the mutex is free.
    ThreadCryptoRelease release;
    std::lock_guard lk(keychainMutex());
    KeychainFile file(SecKeychainGetPath());
    if (OSStatus s = file.load()) return s;
    for (const auto& existing : file.items())
        if (samePrimaryKey(existing.attributes, item.attributes)) return errSecDuplicateItem;
    // Copied rather than moved, because fillResult still reads the item after the save.
    file.items().push_back(item);
    if (OSStatus s = file.save()) return s;
    fillResult(item, attributes, result);
    return errSecSuccess;
}

OSStatus SecItemCopyMatching(const SecItemQuery& query, SecItemResult* result) {
    // Cleared before any return, so a failed lookup cannot leave an earlier answer in place.
    if (result) *result = {};
    if (OSStatus injected = enterOperation(SecKeychainOperation::CopyMatching)) return injected;
    if (!validQuery(query)) return errSecParam;

    ThreadCryptoRelease release;
    std::lock_guard lk(keychainMutex());
    KeychainFile file(SecKeychainGetPath());
    if (OSStatus s = file.load()) return s;
    for (const auto& item : file.items()) {
        if (!matches(item, query)) continue;
        fillResult(item, query, result);
        return errSecSuccess;
    }
    return errSecItemNotFound;
}

OSStatus SecItemUpdate(const SecItemQuery& query, const SecItemChanges& changes) {
    if (OSStatus injected = enterOperation(SecKeychainOperation::Update)) return injected;
    // A query carrying valueData is refused too: the new data is passed in changes.
    if (!validQuery(query) || query.returnData || query.returnAttributes || query.valueData ||
        !validText(changes.account) || !validText(changes.service))
        return errSecParam;

    ThreadCryptoRelease release;
    std::lock_guard lk(keychainMutex());
    KeychainFile file(SecKeychainGetPath());
    if (OSStatus s = file.load()) return s;
    auto& items = file.items();
    // Edits go to a copy that replaces the loaded items only once the duplicate check has passed
    // for the whole set.
    std::vector<StoredItem> updated = items;
    bool found = false;
    for (auto& item : updated) {
        if (!matches(item, query)) continue;
        found = true;
        // Matching by class alone and setting account c turns a/x and b/x into c/x twice, which
        // the check below rejects.
        if (changes.account) item.attributes.account = *changes.account;
        if (changes.service) item.attributes.service = *changes.service;
        if (changes.accessible) item.attributes.accessible = *changes.accessible;
        if (changes.valueData) item.data = *changes.valueData;
    }
    if (!found) return errSecItemNotFound;
    // A changed account or service must not make two items share one key.
    for (size_t i = 0; i < updated.size(); ++i)
        for (size_t j = i + 1; j < updated.size(); ++j)
            if (samePrimaryKey(updated[i].attributes, updated[j].attributes)) return errSecDuplicateItem;
    items = std::move(updated);
    return file.save();
}

OSStatus SecItemDelete(const SecItemQuery& query) {
    if (OSStatus injected = enterOperation(SecKeychainOperation::Delete)) return injected;
    if (!validQuery(query) || query.returnData || query.returnAttributes || query.valueData) return errSecParam;

    ThreadCryptoRelease release;
    std::lock_guard lk(keychainMutex());
    KeychainFile file(SecKeychainGetPath());
    if (OSStatus s = file.load()) return s;
    auto& items = file.items();
    // erase_if returns the number removed; zero ends the call without rewriting the file.
    auto removed = std::erase_if(items, [&](const StoredItem& item) { return matches(item, query); });
    if (removed == 0) return errSecItemNotFound;
    return file.save();
}
