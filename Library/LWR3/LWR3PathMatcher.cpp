#include "LWR3/LWR3PathMatcher.h"

#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "Foundation/NSURL.h"

namespace {

constexpr const char* kLogFile = "LWControllerRouter/LWR3PathMatcher";
constexpr const char* kLogPrefix = "LWUI";
constexpr int kRootCapacity = 10;

}  // namespace

LWR3PathMatcherInfo::LWR3PathMatcherInfo(std::string scheme)
    : scheme_(std::move(scheme)), rootNode_(LWR3NodeCreate(kRootCapacity)) {}

LWR3PathMatcher::LWR3PathMatcher() {
    doInit();
}

void LWR3PathMatcher::doInit() {
    matcherInfos_.clear();
    registrations_.clear();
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
    const auto parsed = NSURL::URLWithString(url);
    const std::string scheme = parsed ? parsed->scheme() : std::string();
    if (scheme.empty()) return matchURLWithSchemeMatchedParams(url, LWR3PathMatcherDefaultScheme, params);
    const size_t start = scheme.size() + 2;
    return matchURLWithSchemeMatchedParams(start <= url.size() ? url.substr(start) : std::string(), scheme, params);
}

id LWR3PathMatcher::matchURLWithSchemeMatchedParams(const std::string& path, const std::string& scheme,
                                                    LWR3CaptureDictionary& params) const {
    const auto found = matcherInfos_.find(scheme);
    const LWR3Node* endpoint = found == matcherInfos_.end()
                                   ? nullptr
                                   : LWR3TreeMatch(found->second->rootNode(), path.data(), path.size(), nullptr, &params);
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
}

void LWR3PathMatcher::dump(FILE* out) const {
    for (const auto& [scheme, info] : matcherInfos_) LWR3TreeDump(info->rootNode(), 0, out);
}
