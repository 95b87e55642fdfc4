/*
 * Holds the process-wide keychain settings and test hooks behind one mutex. The path and access
 * group are looked up afresh on each request: a non-empty environment variable wins, then the
 * value set in code, then a built-in default. enterOperation reads the observer and injected
 * failures that the setters store.
 */
#include "Security/SecKeychain.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>

#include "Security/KeychainFile.h"
#include "Security/SecKeychainHooks.h"

namespace {

struct Settings {
    std::mutex mutex;
    std::string path;
    std::string accessGroup;
    // The status to answer and the calls left to fail; a negative count never runs out, and zero
    // is never stored.
    std::map<SecKeychainOperation, std::pair<OSStatus, int>> failures;
    std::function<void(SecKeychainOperation)> observer;
};

Settings& settings() {
    static Settings s;
    return s;
}

std::string envValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

namespace kv::security {

OSStatus enterOperation(SecKeychainOperation op) {
    std::function<void(SecKeychainOperation)> observer;
    {
        std::lock_guard lk(settings().mutex);
        // Copied here and called without the lock, since the mutex is not recursive and an
        // observer that uses these setters would deadlock.
        observer = settings().observer;
    }
    if (observer) observer(op);
    std::lock_guard lk(settings().mutex);
    auto it = settings().failures.find(op);
    if (it == settings().failures.end()) return errSecSuccess;
    auto& [status, count] = it->second;
    // Saved before the erase below, which destroys the entry that status and count refer to.
    OSStatus result = status;
    // With count 2, the first call leaves 1, the second reaches 0 and erases the entry, and the
    // third succeeds; at -1 the decrement is skipped.
    if (count > 0 && --count == 0) settings().failures.erase(it);
    return result;
}

}  // namespace kv::security

void SecKeychainSetPath(const std::string& path) {
    std::lock_guard lk(settings().mutex);
    settings().path = path;
}

std::string SecKeychainGetPath() {
    std::string env = envValue("KV_KEYCHAIN");
    if (!env.empty()) return env;
    {
        std::lock_guard lk(settings().mutex);
        if (!settings().path.empty()) return settings().path;
    }
    return kv::security::homeDirectory() + "/.korvane/keychain.json";
}

void SecKeychainSetDefaultAccessGroup(const std::string& group) {
    std::lock_guard lk(settings().mutex);
    settings().accessGroup = group;
}

std::string SecKeychainGetDefaultAccessGroup() {
    std::string env = envValue("KV_KEYCHAIN_ACCESS_GROUP");
    if (!env.empty()) return env;
    std::lock_guard lk(settings().mutex);
    if (!settings().accessGroup.empty()) return settings().accessGroup;
    return "KVTEAM0001.com.korvane.mall";
}

void SecKeychainInjectFailure(SecKeychainOperation operation, OSStatus status, int count) {
    std::lock_guard lk(settings().mutex);
    // A zero count or a success status cancels any failure already set for the operation.
    if (count == 0 || status == errSecSuccess) {
        settings().failures.erase(operation);
        return;
    }
    settings().failures[operation] = {status, count};
}

void SecKeychainSetOperationObserver(std::function<void(SecKeychainOperation)> observer) {
    std::lock_guard lk(settings().mutex);
    settings().observer = std::move(observer);
}

void SecKeychainResetTestHooks() {
    std::lock_guard lk(settings().mutex);
    settings().failures.clear();
    settings().observer = nullptr;
}
