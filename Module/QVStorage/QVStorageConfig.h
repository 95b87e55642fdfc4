#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The per-user storage prefix: the member id, set by the app shell at launch
// and at login. Logout leaves it (the store is emptied then), so it names the
// former member until the next login. Safe from any thread.
class QVStorageConfig {
public:
    static std::shared_ptr<QVStorageConfig> sharedInstance();

    // nullopt: unset (written "(null)" in keys).
    std::optional<std::string> prefixKey() const;
    void setPrefixKey(std::optional<std::string> prefixKey);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> prefixKey_;
};
