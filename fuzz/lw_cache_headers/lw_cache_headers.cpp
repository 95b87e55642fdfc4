// Cache headers of the request framework's answers: the Cache-Control value
// the HTTP cache policy reads (max-age as delta-seconds, no-store, no-cache),
// the validators it stores, and the lifetime the response cache files from
// them. No lifetime may come out NaN, infinite, negative or past 2^31
// seconds, and every expiry must convert to whole seconds safely.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LWNetworking/Cache/LWCacheManager.h"
#include "LWNetworking/Cache/LWHTTPDate.h"
#include "LWNetworking/Cache/NSURLRequest+LWCache.h"
#include "Net/NSHTTPURLResponse.h"

namespace {

void checkLifetime(double seconds) {
    if (!std::isfinite(seconds) || seconds < -kLWDeltaSecondsMax || seconds > kLWDeltaSecondsMax) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const double age = lw_cacheControlMaxAge(text);
    if (!(age >= 0 && age <= kLWDeltaSecondsMax) || age != std::trunc(age)) __builtin_trap();
    if (auto seconds = lw_deltaSeconds(text))
        if (!(*seconds >= 0 && *seconds <= kLWDeltaSecondsMax) || *seconds != std::trunc(*seconds)) __builtin_trap();

    static const auto url = NSURL::URLWithString("https://api.example.test/item");
    const NSHTTPURLResponse response(url, 200, "HTTP/1.1",
                                     {{"Cache-Control", text}, {"ETag", text}, {"Last-Modified", text}});
    if (maxAge(response) != age) __builtin_trap();
    (void)hasNoStoreCacheDirective(response);
    (void)hasNoCacheCacheDirective(response);
    (void)etagStr(response);
    (void)lastModified(response);

    // The lifetime the cache files for the header's max-age, and for the
    // text read as any number at all (what a caller might pass).
    const double anyNumber = std::strtod(text.c_str(), nullptr);
    for (double requested : {age, anyNumber, -anyNumber})
        for (double bound : {0.0, 604800.0, anyNumber}) {
            const double lifetime = LWCacheManager::boundedLifetime(requested, 604800, bound);
            checkLifetime(lifetime);
            (void)lw_wholeSeconds(1'700'000'000 + lifetime);
        }
    (void)lw_wholeSeconds(anyNumber);
    return 0;
}
