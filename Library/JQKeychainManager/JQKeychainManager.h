// A small key-value store kept in one keychain item, so that its values (the
// device ids, the logged-in user's record) outlive the app's own data.
//
// The whole store is one JSON object, read from the keychain once and then
// served from memory. Changes apply to the memory copy at once; the whole
// object is written back in the background, in order, but only after some
// caller has allowed writing with setCanSynchrnized.
#pragma once

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>

class JQKeychainManager {
public:
    // The account of the keychain item that holds the store.
    static constexpr const char* kKeychainDataAccount = "kJQKeychainData";
    static constexpr const char* kSyncQueueLabel = "com.tarvelle.brisval.keychain-queue";

    static std::shared_ptr<JQKeychainManager> sharedInstance();

    // The value stored under the key, or nothing.
    std::optional<nlohmann::json> getObjectForKey(const std::string& key) const;
    // Stores the value under the key (no value removes the key; no key changes
    // nothing) and marks the store changed, then synchronises.
    void updateObject(std::optional<nlohmann::json> value, const std::optional<std::string>& key);
    // Allows keychain writes from now on and writes pending changes.
    void setCanSynchrnized();
    // Queues a write of the store when there are changes and writes are allowed.
    void synchronize();
    // Same, also before writes are allowed.
    void forceSynchronize();

    // A copy of the memory store.
    nlohmann::json memData() const;
    bool needSync() const;
    bool canSync() const;
    dispatch_queue_t syncQueue() const { return syncQueue_; }

    // Tests simulate a relaunch: waits for queued writes of the current
    // instance, then forgets it so that the next sharedInstance loads afresh.
    static void resetSharedInstanceForTesting();

    JQKeychainManager(const JQKeychainManager&) = delete;
    JQKeychainManager& operator=(const JQKeychainManager&) = delete;

private:
    struct Token {
        explicit Token() = default;
    };

public:
    explicit JQKeychainManager(Token) {}

private:
    void _loadData();
    void _synchronize(bool force);

    static std::optional<NSData> _dataForKey(const std::string& account);
    static void _setData(const std::optional<NSData>& data, const std::string& account);
    static void _deleteDataForKey(const std::string& account);
    static void _alertTimeOut(const std::string& account);

    nlohmann::json memData_ = nlohmann::json::object();
    mutable std::shared_mutex lock_;
    dispatch_queue_t syncQueue_;
    bool needSync_ = false;
    std::atomic<bool> canSync_{false};
};
