// The local server's clock setting. KV_LOCAL_SERVER_CLOCK (milliseconds since
// 1970) stops the server's clock at that instant, so runs that compare
// pictures of the app get the same order numbers, dates and codes every time.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace kvserver {

// The stopped instant; nullopt (the real clock) when the setting is unset or
// not a positive whole number (the server's main refuses the latter).
inline std::optional<int64_t> fixedClockMs() {
    static const std::optional<int64_t> fixed = []() -> std::optional<int64_t> {
        const char* text = std::getenv("KV_LOCAL_SERVER_CLOCK");
        if (!text || !*text) return std::nullopt;
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (*end || value <= 0) return std::nullopt;
        return static_cast<int64_t>(value);
    }();
    return fixed;
}

}  // namespace kvserver
