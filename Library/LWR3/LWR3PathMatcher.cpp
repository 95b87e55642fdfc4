#include "LWR3/LWR3PathMatcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "LWR3/LWR3Bytes.h"
#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "Foundation/NSURL.h"

namespace {

constexpr const char* kLogFile = "LWControllerRouter/LWR3PathMatcher";
constexpr const char* kLogPrefix = "LWUI";
constexpr int kRootCapacity = 10;

// Matching only needs the scheme NSURL would answer, and building the parsed
// URL (a string per component) cost ten times the tree lookup: the shape
// routes have is checked in place below, with the rules of the platform's
// URL parser, and anything else asks that parser without building a URL.
constexpr uint8_t kPlain = 1;  // unreserved or sub-delimiter
constexpr uint8_t kColon = 2;
constexpr uint8_t kAt = 4;
constexpr uint8_t kSlash = 8;
constexpr uint8_t kQuestion = 16;
constexpr uint8_t kSchemeByte = 32;  // after the first letter of a scheme
constexpr uint8_t kHex = 64;
constexpr uint8_t kSimple = 128;  // plain, ":", "@" or "/": valid in every part after the scheme but the host

constexpr std::array<uint8_t, 256> makeByteClasses() {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        uint8_t k = 0;
        if (alpha || digit || c == '-' || c == '.' || c == '_' || c == '~') k |= kPlain;
        for (const char* d = "!$&'()*+,;="; *d; ++d)
            if (c == *d) k |= kPlain;
        if (alpha || digit || c == '+' || c == '-' || c == '.') k |= kSchemeByte;
        if (digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) k |= kHex;
        if (c == ':') k |= kColon;
        if (c == '@') k |= kAt;
        if (c == '/') k |= kSlash;
        if (c == '?') k |= kQuestion;
        if (k & (kPlain | kColon | kAt | kSlash)) k |= kSimple;
        classes[static_cast<size_t>(c)] = k;
    }
    return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = makeByteClasses();

uint8_t byteClass(char c) {
    return kByteClasses[static_cast<unsigned char>(c)];
}

#if defined(__SSE2__)
// Whether the 16 bytes at p are all kSimple, compared a vector at a time:
// "!", "$", "&" to ";", "=", "@" to "Z", "_", "a" to "z" and "~".
bool sixteenSimple(__m128i v) {
    const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const auto within = [&v](char low, char high) {
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(low));
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
    };
    const __m128i simple = _mm_or_si128(
        _mm_or_si128(_mm_or_si128(is('!'), is('$')), _mm_or_si128(within('&', ';'), is('='))),
        _mm_or_si128(_mm_or_si128(within('@', 'Z'), is('_')), _mm_or_si128(within('a', 'z'), is('~'))));
    return _mm_movemask_epi8(simple) == 0xffff;
}

__m128i loadSixteen(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// A bit per byte of v equal to c.
unsigned bytesEqualTo(__m128i v, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
}
#endif

// The same answer in one pass for the shape routes have: a scheme, ":", and
// then only bytes that are valid wherever they stand (unreserved,
// sub-delimiters, ":", "@", "/", "?" and whole %XX escapes). Anything else
// ("#", "[", a space, ...) takes the platform's full check.
// Within that alphabet a component can only fail on its "@" or its port, and
// an escape can never straddle two components (their separators are no hex
// digits), so escapes are checked over the whole string at once.
std::string_view schemeAfterItsBytes(std::string_view s, size_t i);

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view schemeOf(std::string_view s) {
    if (s.empty() || s[0] == '/') return {};  // a ":" can never come before this "/"
    if (!isLetter(s[0])) return NSURL::schemeOfString(s);
    const size_t n = s.size();
    size_t i = 1;
    while (i < n && (byteClass(s[i]) & kSchemeByte)) ++i;
    if (i == n || s[i] != ':') return NSURL::schemeOfString(s);
    return schemeAfterItsBytes(s, i);
}

// What schemeOf answers for s, whose first i bytes are a letter and scheme
// bytes and whose byte i is ":".
std::string_view schemeAfterItsBytes(std::string_view s, size_t i) {
    const size_t n = s.size();
    const std::string_view scheme = s.substr(0, i);

    constexpr uint8_t kAnywhere = kPlain | kColon | kAt | kSlash | kQuestion;
    size_t query = n;
    size_t simple = i + 1;  // most routes hold no "?" and no escape: one tight loop
    // Set when the first sixteen bytes after the ":" are "//", a host with no
    // "@" or ":" and the "/" that ends it: the authority needs no walk below.
    bool plainAuthority = false;
#if defined(__SSE2__)
    if (simple + 16 <= n) {
        const __m128i first = loadSixteen(s.data() + simple);
        if (sixteenSimple(first)) {
            const unsigned slashes = bytesEqualTo(first, '/');
            const unsigned marks = bytesEqualTo(first, '@') | bytesEqualTo(first, ':');
            const unsigned hostEnd = slashes & ~3u & (0u - (slashes & ~3u));  // the first "/" after "//"
            plainAuthority = (slashes & 3u) == 3u && hostEnd && !(marks & (hostEnd - 1));
            simple += 16;
            while (simple + 16 <= n && sixteenSimple(loadSixteen(s.data() + simple))) simple += 16;
        }
    }
#endif
    while (simple + 4 <= n && (byteClass(s[simple]) & byteClass(s[simple + 1]) & byteClass(s[simple + 2]) &
                               byteClass(s[simple + 3]) & kSimple))
        simple += 4;
    while (simple < n && (byteClass(s[simple]) & kSimple)) ++simple;
    for (size_t j = simple; j < n; ++j) {
        const char c = s[j];
        if (c == '%') {
            if (n - j < 3 || !(byteClass(s[j + 1]) & kHex) || !(byteClass(s[j + 2]) & kHex)) return {};
            j += 2;
        } else if (!(byteClass(c) & kAnywhere)) {
            return NSURL::schemeOfString(s);
        } else if (c == '?' && query == n) {
            query = j;
        }
    }
    // The authority after "//", up to the path or the query. Its few bytes
    // are walked in line: a library search per question cost more than the
    // walk.
    if (query - (i + 1) < 2 || s[i + 1] != '/' || s[i + 2] != '/' || plainAuthority) return scheme;
    // One pass up to the path: the host starts after the one "@" (the user
    // part may hold none), the port after the host's first ":".
    const size_t authority = i + 3;
    size_t end = authority;
    size_t host = authority;
    size_t colon = std::string_view::npos;
    for (; end < query && s[end] != '/'; ++end) {
        if (s[end] == '@') {
            if (host != authority) return {};
            host = end + 1;
            colon = std::string_view::npos;
        } else if (s[end] == ':' && colon == std::string_view::npos) {
            colon = end;
        }
    }
    if (colon == std::string_view::npos) colon = end;
    long value = 0;
    for (size_t k = colon + 1; k < end; ++k) {
        const char c = s[k];
        if (c < '0' || c > '9') return {};
        value = value * 10 + (c - '0');
        if (value > 65535) return {};
    }
    return scheme;
}

// What the dictionary forms answer: a match adds its values to params (a
// name already there takes the new value), a miss empties it.
void keepCaptures(const id& found, const LWR3Captures& captures, LWR3CaptureDictionary& params) {
    if (!found) {
        params.clear();
        return;
    }
    for (const LWR3Capture& c : captures) params.insert_or_assign(std::string(c.name), std::string(c.value));
}

uint64_t hashURL(std::string_view s) {
    return LWR3HashBytes(s.data(), s.size());
}

// What a lookup that finds nothing answers.
const id kNoRegistration;

// Up to this many schemes are scanned; more are looked up in the map.
constexpr size_t kSchemeScanLimit = 8;

}  // namespace

LWR3PathMatcherInfo::LWR3PathMatcherInfo(std::string scheme)
    : scheme_(std::move(scheme)), rootNode_(LWR3NodeCreate(kRootCapacity)) {}

LWR3PathMatcher::LWR3PathMatcher() {
    doInit();
}

void LWR3PathMatcher::doInit() {
    matcherInfos_.clear();
    schemeRoots_.clear();
    registrations_.clear();
    literalURLs_.clear();
    literalSlots_.clear();
}

bool LWR3PathMatcher::addURL(const id& config, const std::string& url) {
    const auto parsed = NSURL::URLWithString(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string();
    if (!scheme.empty()) {
        // The path starts at the second "/" of "://".
        const size_t start = scheme.size() + 2;
        addLWControllerRouterConfigSchemeUrl(config, scheme, start <= url.size() ? url.substr(start) : std::string());
        return true;
    }
    if (!url.empty() && url.front() == '/') {
        addLWControllerRouterConfigSchemeUrl(config, LWR3PathMatcherDefaultScheme, url);
        return true;
    }
    const size_t separator = url.find("://");
    if (separator == std::string::npos) {
        LWUIAdditionalLogger::logWithLevel(5, kLogFile, __LINE__, kLogPrefix, "LWR3PathMatcher add url failed:%s",
                                           url.c_str());
        return false;
    }
    addLWControllerRouterConfigSchemeUrl(config, url.substr(0, separator), url.substr(separator + 2));
    return true;
}

void LWR3PathMatcher::addLWControllerRouterConfigSchemeUrl(const id& config, const std::string& scheme,
                                                           const std::string& path) {
    // The noted answers may not hold once the tree changes.
    literalURLs_.clear();
    literalSlots_.clear();
    auto& info = matcherInfos_[scheme];
    if (!info) {
        info = std::make_shared<LWR3PathMatcherInfo>(scheme);
        // A scheme the URL parser can find: a letter, then scheme bytes.
        const bool plain = !scheme.empty() && isLetter(scheme[0]) &&
                           std::all_of(scheme.begin() + 1, scheme.end(), [](char c) { return byteClass(c) & kSchemeByte; });
        schemeRoots_.push_back({scheme, info->rootNode(), plain});
    }
    LWR3Node* endpoint = LWR3TreeInsertPath(info->rootNode(), path.data(), path.size(), nullptr, config.get(), nullptr);
    if (!endpoint) {
        LWUIAdditionalLogger::logWithLevel(5, kLogFile, __LINE__, kLogPrefix, "LWR3PathMatcher add url failed:%s",
                                           path.c_str());
        return;
    }
    registrations_.push_back(config);
    endpoint->owner = &registrations_.back();
}

id LWR3PathMatcher::matchURLMatchedParams(const std::string& url, LWR3CaptureDictionary& params) const {
    LWR3Captures captures;
    id found = matchURLMatchedParams(std::string_view(url), captures);
    keepCaptures(found, captures, params);
    return found;
}

const id& LWR3PathMatcher::matchURLMatchedParams(std::string_view url, LWR3Captures& params) const {
    params.clear();
    if (const id* noted = findLiteralURL(url)) return *noted;
    return matchParsing(url, params);
}

const id& LWR3PathMatcher::matchParsing(std::string_view text, LWR3Captures& params) const {
    // A URL that starts with the scheme of one of the trees and a ":" has its
    // scheme bytes checked already (they were when the scheme was added),
    // and that tree found.
    for (size_t k = 0; k < schemeRoots_.size() && k < kSchemeScanLimit; ++k) {
        const SchemeRoot& known = schemeRoots_[k];
        const size_t length = known.scheme.size();
        if (!known.plain || text.size() <= length || text[length] != ':' ||
            !LWR3BytesEqual(known.scheme.data(), text.data(), length))
            continue;
        if (schemeAfterItsBytes(text, length).size() != length) break;  // not a URL of this scheme after all
        const size_t start = length + 2;  // the path starts at the second "/" of "://"
        return matchIn(known.root, start <= text.size() ? text.substr(start) : std::string_view{}, params);
    }
    const std::string_view scheme = schemeOf(text);
    if (scheme.empty()) return match(text, LWR3PathMatcherDefaultScheme, params);
    // The path starts at the second "/" of "://".
    const size_t start = scheme.size() + 2;
    return match(start <= text.size() ? text.substr(start) : std::string_view{}, scheme, params);
}

id LWR3PathMatcher::matchURLWithSchemeMatchedParams(const std::string& path, const std::string& scheme,
                                                    LWR3CaptureDictionary& params) const {
    LWR3Captures captures;
    id found = match(path, scheme, captures);
    keepCaptures(found, captures, params);
    return found;
}

const LWR3Node* LWR3PathMatcher::rootOf(std::string_view scheme) const {
    if (schemeRoots_.size() <= kSchemeScanLimit) {
        for (const SchemeRoot& s : schemeRoots_)
            if (s.scheme.size() == scheme.size() && LWR3BytesEqual(s.scheme.data(), scheme.data(), scheme.size()))
                return s.root;
        return nullptr;
    }
    const auto found = matcherInfos_.find(scheme);
    return found == matcherInfos_.end() ? nullptr : found->second->rootNode();
}

const id& LWR3PathMatcher::match(std::string_view path, std::string_view scheme, LWR3Captures& params) const {
    return matchIn(rootOf(scheme), path, params);
}

const id& LWR3PathMatcher::matchIn(const LWR3Node* root, std::string_view path, LWR3Captures& params) const {
    const void* owner = root ? LWR3TreeMatchOwner(root, path, &params) : nullptr;
    if (!owner) {
        params.clear();
        return kNoRegistration;
    }
    return *static_cast<const id*>(owner);
}

void LWR3PathMatcher::compile() {
    for (const auto& [scheme, info] : matcherInfos_) {
        std::string error;
        if (LWR3TreeCompile(info->rootNode(), &error) != 0) std::printf("error: %s\n", error.c_str());
    }
    noteLiteralURLs();
}

// A URL made of a route's literal edges is usually answered by that route,
// but not always: an earlier placeholder edge may take it, or the string may
// not parse back to the same scheme. The answer noted is therefore the one
// the full lookup gives, and only when it is a registration without captures,
// so that the noted path returns exactly what the full one would.
void LWR3PathMatcher::noteLiteralURLs() {
    literalURLs_.clear();
    literalSlots_.clear();
    std::vector<std::string> urls;
    for (const auto& entry : matcherInfos_) {
        const std::string& scheme = entry.first;
        const auto& info = entry.second;
        const bool schemeless = scheme == LWR3PathMatcherDefaultScheme;
        std::string path;
        LWR3TreeForEachLiteralPath(
            info->rootNode(),
            [&](std::string_view literal, const LWR3Node*) {
                // Registered as "scheme://rest", kept in the tree from the second "/".
                urls.push_back(schemeless ? std::string(literal) : scheme + ":/" + std::string(literal));
            },
            path);
    }
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    for (std::string& url : urls) {
        LWR3Captures params;
        id answer = matchParsing(url, params);
        if (!answer || !params.empty()) continue;
        literalURLs_.push_back({std::move(url), std::move(answer)});
    }
    if (literalURLs_.empty()) return;
    size_t capacity = 8;
    while (capacity < 2 * literalURLs_.size()) capacity *= 2;
    literalSlots_.assign(capacity, 0);
    for (size_t i = 0; i < literalURLs_.size(); ++i) {
        const uint64_t hash = hashURL(literalURLs_[i].url);
        size_t slot = hash & (capacity - 1);
        while (literalSlots_[slot]) slot = (slot + 1) & (capacity - 1);
        literalSlots_[slot] = (hash & ~uint64_t{0xffffffff}) | (i + 1);
    }
}

const id* LWR3PathMatcher::findLiteralURL(std::string_view url) const {
    if (literalSlots_.empty()) return nullptr;
    const uint64_t hash = hashURL(url);
    const size_t mask = literalSlots_.size() - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const uint64_t entry = literalSlots_[slot];
        if (!entry) return nullptr;
        if ((entry ^ hash) >> 32) continue;
        const LiteralURL& noted = literalURLs_[(entry & 0xffffffff) - 1];
        if (noted.url.size() == url.size() && LWR3BytesEqual(noted.url.data(), url.data(), url.size()))
            return &noted.registration;
    }
}

void LWR3PathMatcher::dump(FILE* out) const {
    for (const auto& [scheme, info] : matcherInfos_) LWR3TreeDump(info->rootNode(), 0, out);
}
