// Dates from response headers: the Date header read by the server clock
// check and the network date, the Expires and Last-Modified headers of the
// URL cache, and the Expires attribute of a Set-Cookie line (the input is
// also taken as one).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSURL.h"
#include "LWCommonUtility/NSDate+LWNetworkDate.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSHTTPCookie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    if (auto date = KVParseRFC822Date(text)) {
        if (!std::isfinite(*date)) __builtin_trap();
        (void)KVFormatHTTPDate(*date);
    }
    (void)KVParseHTTPDate(text);
    if (auto date = LWParseNetworkDateHeader(text)) {
        if (!std::isfinite(*date)) __builtin_trap();
    }

    static const auto origin = NSURL::URLWithString("https://api.example.test/v1/user");
    if (auto cookie = NSHTTPCookie::cookieWithSetCookieHeader(text, *origin)) {
        (void)NSHTTPCookie::requestHeaderFieldsWithCookies({*cookie});
    }
    HTTPHeaderFields fields{{"Set-Cookie", text}};
    (void)NSHTTPCookie::cookiesWithResponseHeaderFields(fields, *origin);
    return 0;
}
