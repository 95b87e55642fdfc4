/*
 * Serves a JSON object from memory and mirrors it to one keychain item. The first sharedInstance
 * call loads the item; updates then change memory and set needSync_, and _synchronize turns the
 * whole object into text and queues the keychain write on a serial queue. lock_ guards memData_
 * and needSync_, while canSync_ is atomic and holds back unforced writes until setCanSynchrnized
 * is called.
 */
#include "JQKeychainManager/JQKeychainManager.h"

#include "JQKeychainManager/JQKeychainLogger.h"
#include "Security/Security.h"

#include <mutex>
#include <utility>

namespace {

using nlohmann::json;

constexpr double kLoadTimeOut = 2.0;

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<JQKeychainManager>& instanceSlot() {
    static std::shared_ptr<JQKeychainManager> instance;
    return instance;
}

}  // namespace

std::shared_ptr<JQKeychainManager> JQKeychainManager::sharedInstance() {
    std::lock_guard lk(instanceMutex());
    auto& slot = instanceSlot();
    // Loading runs under the instance mutex and before the slot is filled, so concurrent first
    // callers wait and none sees a store that is still empty because it is unloaded.
    if (!slot) {
        auto manager = std::make_shared<JQKeychainManager>(Token{});
        manager->_loadData();
        slot = std::move(manager);
    }
    return slot;
}

void JQKeychainManager::resetSharedInstanceForTesting() {
    std::shared_ptr<JQKeychainManager> old;
    {
        std::lock_guard lk(instanceMutex());
        old = std::exchange(instanceSlot(), nullptr);
    }
    // An empty block run synchronously on the serial queue returns only after the writes queued
    // before it. The instance mutex is already released, so this wait does not block
    // sharedInstance.
    if (old) dispatch_sync(old->syncQueue_, [] {});
}

void JQKeychainManager::_loadData() {
    {
        std::unique_lock lk(lock_);
        needSync_ = false;
        canSync_ = false;
    }
    syncQueue_ = dispatch_queue_create(kSyncQueueLabel, DISPATCH_QUEUE_SERIAL);
    dispatch_set_target_queue(syncQueue_, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH, 0));

    const double start = KVClock::wallNow();
    std::optional<NSData> data = _dataForKey(kKeychainDataAccount);
    json loaded = json::object();
    if (data) {
        // The platform's parser without options takes only an object or an
        // array at the top level; anything else is a parse error.
        json parsed = json::parse(data->begin(), data->end(), nullptr, /*allow_exceptions=*/false);
        if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
            JQKeychainLog(3, "KeyChain - key:%s; 7. convert to dic failed", kKeychainDataAccount);
        } else if (parsed.is_object()) {
            // A top-level array such as [1,2] parses but is not taken over, so the store starts
            // empty, as it does after a failed read or parse.
            loaded = std::move(parsed);
        }
    }
    {
        std::unique_lock lk(lock_);
        memData_ = std::move(loaded);
    }
    // The limit does not interrupt a slow read; it is checked afterwards and only logs. A load of
    // 2.5 seconds is reported, one of exactly 2.0 is not.
    if (KVClock::wallNow() - start > kLoadTimeOut) _alertTimeOut(kKeychainDataAccount);
}

std::optional<nlohmann::json> JQKeychainManager::getObjectForKey(const std::string& key) const {
    std::shared_lock lk(lock_);
    auto it = memData_.find(key);
    if (it == memData_.end()) return std::nullopt;
    // Returns a copy, which stays valid once the lock is released and later updates change the
    // store.
    return *it;
}

void JQKeychainManager::updateObject(std::optional<nlohmann::json> value, const std::optional<std::string>& key) {
    JQKeychainLog(3, "update keychain for key: %s", key ? key->c_str() : "(null)");
    {
        std::unique_lock lk(lock_);
        if (key) {
            if (value)
                memData_[*key] = std::move(*value);
            else
                memData_.erase(*key);
        }
        needSync_ = true;
    }
    // Called after the lock's scope ends, because _synchronize takes the same non-recursive lock.
    synchronize();
}

void JQKeychainManager::setCanSynchrnized() {
    // Only the first call gets past the exchange. Three updates made before it are then written
    // together as one snapshot.
    if (canSync_.exchange(true)) return;
    synchronize();
}

void JQKeychainManager::synchronize() { _synchronize(false); }

void JQKeychainManager::forceSynchronize() { _synchronize(true); }

void JQKeychainManager::_synchronize(bool force) {
    if (!force && !canSync_) return;
    std::unique_lock lk(lock_);
    if (!needSync_) return;
    // Cleared while the lock is held, so an update arriving after this snapshot sets the flag
    // again and gets its own write.
    needSync_ = false;
    std::string text;
    try {
        text = memData_.dump(2);
    } catch (const json::exception&) {
        JQKeychainLog(3, "KeyChain - key:%s; 8. convert to data failed", kKeychainDataAccount);
        return;
    }
    // Queued with lock_ still held, so the serial queue receives snapshots in the order they were
    // taken and an older one cannot overwrite a newer. The block owns its bytes and calls a static
    // method, so it does not depend on the manager's lifetime.
    dispatch_async(syncQueue_, [data = NSData(text.begin(), text.end())] {
        _setData(data, kKeychainDataAccount);
    });
}

nlohmann::json JQKeychainManager::memData() const {
    std::shared_lock lk(lock_);
    return memData_;
}

bool JQKeychainManager::needSync() const {
    std::shared_lock lk(lock_);
    return needSync_;
}

bool JQKeychainManager::canSync() const { return canSync_; }

std::optional<NSData> JQKeychainManager::_dataForKey(const std::string& account) {
    if (account.empty()) return std::nullopt;
    SecItemQuery query;
    query.itemClass = kSecClassGenericPassword;
    query.account = account;
    query.returnData = true;
    SecItemResult result;
    OSStatus status = SecItemCopyMatching(query, &result);
    if (status != errSecSuccess) {
        JQKeychainLog(3, "KeyChain - key:%s; 4. SecItemCopyMatching failed: %d", account.c_str(), status);
        return std::nullopt;
    }
    // A found item without data gives empty data, not nullopt, so _loadData still tries to parse
    // it and logs the conversion failure.
    return result.data ? std::move(result.data) : NSData{};
}

void JQKeychainManager::_setData(const std::optional<NSData>& data, const std::string& account) {
    if (account.empty()) return;
    if (!data) {
        _deleteDataForKey(account);
        return;
    }
    SecItemQuery attributes;
    attributes.itemClass = kSecClassGenericPassword;
    attributes.account = account;
    attributes.accessible = kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly;

    // Only the status matters here: it chooses between updating the existing item and adding a new
    // one.
    OSStatus status = SecItemCopyMatching(attributes, nullptr);
    if (status == errSecSuccess) {
        SecItemChanges changes;
        changes.valueData = *data;
        status = SecItemUpdate(attributes, changes);
        if (status != errSecSuccess)
            JQKeychainLog(3, "KeyChain - key:%s; 1. SecItemUpdate failed: %d", account.c_str(), status);
    } else if (status == errSecItemNotFound) {
        SecItemQuery item = attributes;
        item.valueData = *data;
        status = SecItemAdd(item);
        // The search above also matches on accessibility, so an item with the same account but
        // another accessibility can be missed there and still collide here. The delete query
        // leaves accessibility out and can therefore remove it before the second add.
        if (status == errSecDuplicateItem) {
            JQKeychainLog(3, "KeyChain - Item with key:%s was already in keychain, we will delete it firstly.",
                          account.c_str());
            _deleteDataForKey(account);
            status = SecItemAdd(item);
        }
        if (status != errSecSuccess)
            JQKeychainLog(3, "KeyChain - key:%s; 2. SecItemAdd failed: %d", account.c_str(), status);
    } else {
        JQKeychainLog(3, "KeyChain - key:%s; 3. SecItemCopyMatching failed: %d", account.c_str(), status);
    }
}

void JQKeychainManager::_deleteDataForKey(const std::string& account) {
    if (account.empty()) return;
    SecItemQuery query;
    query.itemClass = kSecClassGenericPassword;
    query.account = account;
    OSStatus status = SecItemDelete(query);
    if (status != errSecSuccess)
        JQKeychainLog(3, "KeyChain - key:%s; 5. SecItemDelete failed: %d", account.c_str(), status);
}

void JQKeychainManager::_alertTimeOut(const std::string& account) {
    JQKeychainLog(6, "%s", account.c_str());
    JQKeychainLog(3, "keychain timeout: %s", account.c_str());
}
