// The clock of every expiry decision of the response cache. An app may supply
// its own time (a server-corrected clock) through the delegate; without one it
// is the platform clock (KVClock's wall time, which tests drive).
#pragma once

#include <cmath>
#include <cstdint>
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

// The whole seconds of a date or lifetime for the database's integer
// columns: cut toward zero, NaN as 0, and anything beyond the 64-bit range
// held at its edge (a date from a caller or a damaged row never converts out
// of range).
inline int64_t lw_wholeSeconds(double seconds) {
    if (std::isnan(seconds)) return 0;
    constexpr double kEdge = 9.2e18;  // inside int64_t on both sides
    if (seconds >= kEdge) return static_cast<int64_t>(kEdge);
    if (seconds <= -kEdge) return -static_cast<int64_t>(kEdge);
    return static_cast<int64_t>(std::trunc(seconds));
}
