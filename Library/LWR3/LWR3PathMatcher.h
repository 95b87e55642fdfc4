// URL path matching over one pattern tree per URL scheme.
//
// The controller router fills the matcher with the URLs of its registrations,
// compiles it once, then asks which registration a URL belongs to. A URL with
// a scheme goes to that scheme's tree (the scheme compared exactly); a
// scheme-less path starting with "/" goes to the tree "__defaultScheme__".
// Paths are compared as bytes: no trailing "/" and no query are taken off,
// percent escapes are not decoded (captured text keeps them), and literal
// nodes compare case-sensitively (nodes with placeholder edges use their
// case-insensitive expression).
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "LWR3/LWR3.h"
#include "Runtime/Runtime.h"

// The tree key of scheme-less paths.
inline constexpr const char* LWR3PathMatcherDefaultScheme = "__defaultScheme__";

// One scheme and its tree; the tree is freed with the info.
class LWR3PathMatcherInfo {
public:
    explicit LWR3PathMatcherInfo(std::string scheme);

    const std::string& scheme() const { return scheme_; }
    LWR3Node* rootNode() const { return rootNode_.get(); }

private:
    std::string scheme_;
    LWR3NodePtr rootNode_;
};

class LWR3PathMatcher {
public:
    using MatcherInfos = std::map<std::string, std::shared_ptr<LWR3PathMatcherInfo>, std::less<>>;

    LWR3PathMatcher();
    // Adds every registration in order. A registration is any NSObject type
    // whose urls() answers its URL strings.
    template <class Config>
    explicit LWR3PathMatcher(const std::vector<std::shared_ptr<Config>>& configs);

    // Starts over with no trees.
    void doInit();

    // Adds every URL of the registration in order. A URL whose scheme cannot be
    // found (no scheme, no leading "/", no "://") is logged and ends the
    // registration's list.
    template <class Config>
    void addLWControllerRouterConfig(const std::shared_ptr<Config>& config);
    // Inserts one path into the scheme's tree, made on first use. A refused
    // path (unbalanced braces, inserted before, over a limit) is logged.
    void addLWControllerRouterConfigSchemeUrl(const id& config, const std::string& scheme, const std::string& path);

    // The registration the URL belongs to, or nullptr; params receives the
    // placeholder values of a match and is emptied when nothing matches.
    id matchURLMatchedParams(const std::string& url, LWR3CaptureDictionary& params) const;
    // The same with the values as views into url and the tree (LWR3Captures):
    // the router's call, which copies them only for the route it shows. The
    // answer is the matcher's own pointer (an empty one when nothing
    // matches), valid until the matcher changes; a caller that keeps the
    // registration copies it.
    const id& matchURLMatchedParams(std::string_view url, LWR3Captures& params) const;
    id matchURLWithSchemeMatchedParams(const std::string& path, const std::string& scheme,
                                       LWR3CaptureDictionary& params) const;

    // Compiles every scheme's tree; call after the last insertion. A tree that
    // fails prints "error: <reason>" and the others are still compiled. It
    // also notes the answer for the URL of every route without placeholder,
    // which later lookups of exactly that string take without parsing it; an
    // insertion drops those answers until the next compile.
    void compile();
    // Prints every scheme's tree.
    void dump(FILE* out = stdout) const;

    const MatcherInfos& matcherInfos() const { return matcherInfos_; }

private:
    // false when no scheme could be found for the URL.
    bool addURL(const id& config, const std::string& url);
    const id& match(std::string_view path, std::string_view scheme, LWR3Captures& params) const;
    const id& matchIn(const LWR3Node* root, std::string_view path, LWR3Captures& params) const;
    // The lookup without the noted answers.
    const id& matchParsing(std::string_view url, LWR3Captures& params) const;
    const LWR3Node* rootOf(std::string_view scheme) const;
    void noteLiteralURLs();
    const id* findLiteralURL(std::string_view url) const;

    MatcherInfos matcherInfos_;
    // The schemes' trees in a list as well: an app has a handful of schemes,
    // which a scan over their lengths and bytes finds quicker than the map.
    struct SchemeRoot {
        std::string scheme;
        const LWR3Node* root;
        bool plain;  // only a letter and scheme bytes: URLs may start with it
    };
    std::vector<SchemeRoot> schemeRoots_;
    // The trees point at the registrations; the matcher keeps them alive, one
    // entry per inserted URL, which its endpoint's owner points to, so that a
    // match answers the pointer without counting another reference.
    std::deque<id> registrations_;
    // URLs whose whole lookup answers a registration without captures, in an
    // open-addressed table: each slot holds the upper half of the URL's hash
    // and 1 + its entry (0 = free).
    struct LiteralURL {
        std::string url;
        id registration;
    };
    std::vector<LiteralURL> literalURLs_;
    std::vector<uint64_t> literalSlots_;
};

template <class Config>
LWR3PathMatcher::LWR3PathMatcher(const std::vector<std::shared_ptr<Config>>& configs) : LWR3PathMatcher() {
    for (const auto& config : configs) addLWControllerRouterConfig(config);
}

template <class Config>
void LWR3PathMatcher::addLWControllerRouterConfig(const std::shared_ptr<Config>& config) {
    static_assert(std::is_base_of_v<NSObject, Config>, "registrations are NSObjects");
    if (!config) return;
    const id registration = config;
    for (const auto& url : config->urls()) {
        if (!addURL(registration, url)) break;
    }
}
