// Internal to UnionPayViewController*.cpp: the cashier's process-wide state.
// Only one cashier runs at a time; what the channel callbacks, the host's
// answers and the screen share is here, safe to touch from any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <memory>
#include <string>

namespace qvpay_cashier {

struct State {
    // A pay request of the current order was answered "200".
    std::atomic<bool> requestPayFlag{false};
    // The current order's result has been reported.
    std::atomic<bool> backFlag{false};
    // Seconds left to pay; may be negative after the entry.
    std::atomic<long long> secondsCountDown{0};

    std::mutex mutex;
    // The busy text (ext_info "MSG_429"); nothing: the toast has no text.
    std::optional<std::string> msg429 = std::string();
    // The cashier of the current order: an older cashier still alive
    // neither reports nor takes relayed callbacks for it.
    std::weak_ptr<void> current;
    // A result no delegate took.
    std::optional<std::string> undelivered;
};

State& state();

// Seconds since 1970, from the platform's clock.
double now();

// The form value escaping of the payment host's protocol.
std::string escapeFormValue(const std::string& text);

}  // namespace qvpay_cashier
