// The URL cache's reading of outside fields: Cache-Control, HTTP dates and
// Vary matching. The input is a response's header block, then a line "--",
// then the request's fields ("Name: value" lines); it is also read whole as
// one Cache-Control value and one date.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Net/KVHTTPCachePolicy.h"
#include "Net/NSHTTPURLResponse.h"

namespace {

void readFields(std::string_view text, NSHTTPURLResponse::HeaderLines& lines) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (size_t colon = line.find(':'); colon != std::string_view::npos && colon > 0)
            lines.emplace_back(std::string(line.substr(0, colon)), std::string(line.substr(colon + 1)));
        pos = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const auto cc = kvhttpcache::parseCacheControl({text});
    for (const auto& v : {cc.maxAge, cc.maxStale, cc.minFresh}) {
        if (v && (*v < 0 || *v > kvhttpcache::kDeltaSecondsInfinity)) __builtin_trap();
    }
    if (auto date = kvhttpcache::parseHTTPDate(text); date && !std::isfinite(*date)) __builtin_trap();

    const size_t split = text.find("\n--\n");
    NSHTTPURLResponse::HeaderLines responseLines, requestLines;
    readFields(std::string_view(text).substr(0, split), responseLines);
    if (split != std::string::npos) readFields(std::string_view(text).substr(split + 4), requestLines);
    HTTPHeaderFields request;
    for (const auto& [name, value] : requestLines) request.emplace(name, value);

    NSHTTPURLResponse response(nullptr, 200, "HTTP/1.1", responseLines);
    // The request an entry was stored for always matches it again.
    if (auto fields = kvhttpcache::varyFields(response, request); fields && !kvhttpcache::varyMatches(*fields, request))
        __builtin_trap();
    const double lifetime = kvhttpcache::freshnessLifetime(response, 1.7e9);
    if (!std::isfinite(lifetime) || lifetime < 0) __builtin_trap();
    const double age = kvhttpcache::correctedInitialAge(response, 1.7e9 - 1, 1.7e9);
    if (!std::isfinite(age) || age < 0) __builtin_trap();
    // What is kept names no field of one connection.
    const auto kept = kvhttpcache::storableHeaderLines(responseLines);
    for (const auto& [name, value] : kept) {
        if (kvhttpcache::isHopByHop(name, {})) __builtin_trap();
    }
    (void)kvhttpcache::mergeNotModified(responseLines, requestLines);
    return 0;
}
