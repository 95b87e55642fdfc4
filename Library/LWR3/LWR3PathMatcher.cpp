#include "LWR3/LWR3PathMatcher.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The same answer in one pass for the shape routes have: a scheme, ":", and
// then only bytes that are valid wherever they stand (unreserved,
// sub-delimiters, ":", "@", "/", "?" and whole %XX escapes). Anything else
// ("#", "[", a space, ...) takes the platform's full check.
// Within that alphabet a component can only fail on its "@" or its port, and
// an escape can never straddle two components (their separators are no hex
// digits), so escapes are checked over the whole string at once.
std::string_view schemeOf(std::string_view s) {
    if (s.empty() || s[0] == '/') return {};  // a ":" can never come before this "/"
    if (!((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'))) return NSURL::schemeOfString(s);
    const size_t n = s.size();
    size_t i = 1;
    while (i < n && (byteClass(s[i]) & kSchemeByte)) ++i;
    if (i == n || s[i] != ':') return NSURL::schemeOfString(s);
    const std::string_view scheme = s.substr(0, i);

    constexpr uint8_t kAnywhere = kPlain | kColon | kAt | kSlash | kQuestion;
    size_t query = n;
    size_t simple = i + 1;  // most routes hold no "?" and no escape: one tight loop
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
    std::string_view rest = s.substr(i + 1, query - i - 1);
    if (rest.substr(0, 2) != "//") return scheme;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find('/'));
    if (const size_t at = authority.find('@'); at != std::string_view::npos) {
        // Only one "@": the user part may hold none.
        if (authority.find('@', at + 1) != std::string_view::npos) return {};
        authority.remove_prefix(at + 1);
    }
    if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
        long value = 0;
        for (const char c : authority.substr(colon + 1)) {
            if (c < '0' || c > '9') return {};
            value = value * 10 + (c - '0');
            if (value > 65535) return {};
        }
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

}  // namespace

LWR3PathMatcherInfo::LWR3PathMatcherInfo(std::string scheme)
    : scheme_(std::move(scheme)), rootNode_(LWR3NodeCreate(kRootCapacity)) {}

LWR3PathMatcher::LWR3PathMatcher() {
    doInit();
}

void LWR3PathMatcher::doInit() {
    matcherInfos_.clear();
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
    if (!info) info = std::make_shared<LWR3PathMatcherInfo>(scheme);
    if (!LWR3TreeInsertPath(info->rootNode(), path.data(), path.size(), nullptr, config.get(), nullptr)) {
        LWUIAdditionalLogger::logWithLevel(5, kLogFile, __LINE__, kLogPrefix, "LWR3PathMatcher add url failed:%s",
                                           path.c_str());
        return;
    }
    registrations_.push_back(config);
}

id LWR3PathMatcher::matchURLMatchedParams(const std::string& url, LWR3CaptureDictionary& params) const {
    LWR3Captures captures;
    id found = matchURLMatchedParams(std::string_view(url), captures);
    keepCaptures(found, captures, params);
    return found;
}

id LWR3PathMatcher::matchURLMatchedParams(std::string_view url, LWR3Captures& params) const {
    params.clear();
    if (const id* noted = findLiteralURL(url)) return *noted;
    return matchParsing(url, params);
}

id LWR3PathMatcher::matchParsing(std::string_view text, LWR3Captures& params) const {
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

id LWR3PathMatcher::match(std::string_view path, std::string_view scheme, LWR3Captures& params) const {
    const auto found = matcherInfos_.find(scheme);
    const LWR3Node* endpoint =
        found == matcherInfos_.end() ? nullptr : LWR3TreeMatch(found->second->rootNode(), path, &params);
    if (!endpoint || !endpoint->data) {
        params.clear();
        return nullptr;
    }
    return static_cast<NSObject*>(endpoint->data)->shared_from_this();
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
