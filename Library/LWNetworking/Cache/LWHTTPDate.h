// The clock of every expiry decision of the response cache. An app may supply
// its own time (a server-corrected clock) through the delegate; without one it
// is the platform clock (KVClock's wall time, which tests drive).
#pragma once

#include <memory>
#include <mutex>
#include <optional>

class LWHTTPDateDelegate {
public:
    virtual ~LWHTTPDateDelegate() = default;
    // Seconds since 1970; nullopt when the delegate does not supply a time.
    virtual std::optional<double> lwGetCurrentTime() { return std::nullopt; }
};

class LWHTTPDate {
public:
    static LWHTTPDate& sharedInstance();

    void setDelegate(const std::shared_ptr<LWHTTPDateDelegate>& delegate);
    std::shared_ptr<LWHTTPDateDelegate> delegate() const;

    // Seconds since 1970.
    double now() const;

private:
    mutable std::mutex mutex_;
    std::weak_ptr<LWHTTPDateDelegate> delegate_;
};
