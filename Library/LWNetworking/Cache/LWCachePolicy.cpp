/*
 * Decides for one request whether a stored answer may be served and what is written once the
 * network has answered. A lookup asks LWCacheManager for the record and puts it through date and
 * version checks; a store builds a record stamped with the current time and the request's version,
 * and leaves through the context's cacheStore. In the HTTP policy the two halves depend on each
 * other: the lookup puts validators on the request, and the store step deals with the 304 they may
 * bring. The shared state here is the policy manager's registration list, and each access to it
 * takes its mutex.
 */
#include "LWNetworking/Cache/LWCachePolicy.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <typeinfo>

#include "LWNetworking/Cache/LWCacheManager.h"
#include "LWNetworking/Cache/LWHTTPDate.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"

namespace {

// Gives nullptr when the operation has no response. A response without data still becomes a
// record, with an empty body.
std::shared_ptr<NSCachedURLResponse> makeCached(LWCachePolicyContext& operation) {
    auto response = operation.cacheResponse();
    if (!response) return nullptr;
    return std::make_shared<NSCachedURLResponse>(response, operation.cacheResponseData().value_or(NSData()),
                                                 NSURLCacheStorageAllowed);
}

// expireDate and requestKey stay unset. A lifetime found in the answer travels on the request
// instead, through setLw_cacheExpireTimeInterval.
LWCachedResponsePtr makeRecord(const std::shared_ptr<NSCachedURLResponse>& cached, const LWURLRequest& request) {
    auto record = std::make_shared<LWCachedResponse>();
    record->response = cached;
    record->createDate = LWHTTPDate::sharedInstance().now();
    record->version = request.lw_responseVersion();
    return record;
}

// The stored answer with the header fields of the 304 that confirmed it put
// over its own, except those that describe the 304's own message (its
// length and framing) and hop-by-hop fields, which never belong to a stored
// answer.
std::shared_ptr<NSCachedURLResponse> withUpdatedHeaders(const NSCachedURLResponse& stored,
                                                        const NSHTTPURLResponse& notModified) {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(stored.response());
    // Without HTTP header lines there is nothing to merge, so a plain copy goes back.
    if (!http) return std::make_shared<NSCachedURLResponse>(stored);
    static const std::set<std::string> kKept = {
        "content-length", "content-encoding", "transfer-encoding", "connection",   "keep-alive", "te",
        "trailer",        "upgrade",          "proxy-connection",  "content-range"};
    auto lowered = [](std::string name) {
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return name;
    };
    // The names are collected before any line is copied, so a field that the 304 repeats keeps all
    // of the 304's lines and loses all of the stored ones. Stored "ETag: a" and "Content-Length:
    // 120" with a 304 of "etag: b" and "Content-Length: 0" give "Content-Length: 120" and "etag:
    // b".
    std::set<std::string> replaced;
    for (const auto& [name, value] : notModified.headerLines())
        if (!kKept.count(lowered(name))) replaced.insert(lowered(name));
    NSHTTPURLResponse::HeaderLines lines;
    for (const auto& line : http->headerLines())
        if (!replaced.count(lowered(line.first))) lines.push_back(line);
    for (const auto& line : notModified.headerLines())
        if (replaced.count(lowered(line.first))) lines.push_back(line);
    // The status stays the stored one, so the caller sees 200 and not 304.
    auto merged =
        std::make_shared<NSHTTPURLResponse>(http->URL(), http->statusCode(), http->HTTPVersion(), std::move(lines));
    return std::make_shared<NSCachedURLResponse>(std::move(merged), stored.data(), stored.storagePolicy());
}

}  // namespace

void LWCachePolicyContext::cacheStore(const LWCachedResponsePtr& record) {
    LWCacheManager::sharedManager()->storeCachedResponse(record, cacheRequest());
}

// Answers nullopt on both paths: this policy only records, and the body that the network delivered
// stays in place.
std::optional<NSData> LWCachePolicy::toCahceResponseForRequest(LWCachePolicyContext& operation) {
    auto cached = makeCached(operation);
    if (!cached) return std::nullopt;
    operation.cacheStore(makeRecord(cached, operation.cacheRequest()));
    return std::nullopt;
}

std::shared_ptr<NSCachedURLResponse> LWCachePolicy::servedIfCurrent(const LWCachedResponse& record,
                                                                    LWURLRequest& request) {
    // A creation time later than now, as after the clock was set back, says nothing reliable about
    // the record's age. A record without a creation time passes this check.
    if (record.createDate && LWHTTPDate::sharedInstance().now() < *record.createDate) return nullptr;
    // Any difference rejects the record, a higher stored version as much as a lower one. The
    // record itself is not removed here.
    if (record.version != request.lw_responseVersion()) {
        LWN_LOG(2, "Cache version is not match, ignore cache response for request: %s",
                lw_logDescription(request).c_str());
        return nullptr;
    }
    return record.response;
}

bool LWDefaultCachePolicy::hasCacheForRequest(LWCachePolicyContext& operation) {
    return LWCacheManager::sharedManager()->hasCacheForRequest(operation.cacheRequest());
}

std::shared_ptr<NSCachedURLResponse> LWDefaultCachePolicy::cachedResponseForRequest(LWCachePolicyContext& operation) {
    LWURLRequest& request = operation.cacheRequest();
    auto manager = LWCacheManager::sharedManager();
    auto record = manager->cachedResponseForRequest(request);
    if (!record) return nullptr;
    // A dead record is deleted at the lookup that finds it. One that servedIfCurrent turns down,
    // for its version or a future creation time, stays in the cache.
    if (record->isExpired() || record->isDateInvalid()) {
        manager->removeCachedResponseForRequest(request, nullptr);
        return nullptr;
    }
    return servedIfCurrent(*record, request);
}

std::shared_ptr<NSCachedURLResponse> LWCacheHTTTPProtocolPolicy::cachedResponseForRequest(
    LWCachePolicyContext& operation) {
    LWURLRequest& request = operation.cacheRequest();
    auto record = LWCacheManager::sharedManager()->cachedResponseForRequest(request);
    if (!record || !record->response) return nullptr;
    auto stored = std::dynamic_pointer_cast<NSHTTPURLResponse>(record->response->response());
    if (!stored || hasNoStoreCacheDirective(*stored)) return nullptr;
    // maxAge is tested as well because a record with no expireDate never counts as expired by
    // isExpired; without this test such an answer would be taken as fresh.
    const bool stale =
        record->isExpired() || record->isDateInvalid() || hasNoCacheCacheDirective(*stored) || maxAge(*stored) <= 0;
    if (stale) {
        // The stale entry is kept, unlike in the default policy: a 304 can only be answered from
        // it. Each validator is sent only if the stored answer has it, so an entry with neither
        // hands over an empty map.
        std::map<std::string, std::string> validators;
        if (const std::string etag = etagStr(*stored); !etag.empty()) validators["If-None-Match"] = etag;
        if (const std::string modified = lastModified(*stored); !modified.empty())
            validators["If-Modified-Since"] = modified;
        request.setLw_httpCahceHeader(std::move(validators));
        return nullptr;
    }
    return servedIfCurrent(*record, request);
}

std::optional<NSData> LWCacheHTTTPProtocolPolicy::toCahceResponseForRequest(LWCachePolicyContext& operation) {
    LWURLRequest& request = operation.cacheRequest();
    auto manager = LWCacheManager::sharedManager();
    auto response = operation.cacheResponse();
    // An answer marked no-store also removes what an earlier answer left under this request, so
    // the older one cannot be served later.
    if (!response || hasNoStoreCacheDirective(*response)) {
        manager->removeCachedResponseForRequest(request, nullptr);
        return std::nullopt;
    }
    // Handled before the general store below, so the 304 itself never replaces the full answer it
    // refers to.
    if (response->statusCode() == 304) {
        auto record = manager->cachedResponseForRequest(request);
        // The entry may have gone since the lookup. Then no revalidated answer is handed over and
        // the operation is left with the 304.
        if (!record || !record->response) return std::nullopt;
        auto confirmed = withUpdatedHeaders(*record->response, *response);
        if (const double age = maxAge(*response); age > 0) {
            // The 304 gives the entry a new lifetime: it starts now, with the
            // header fields the 304 brought (validators it did not resend
            // stay as stored).
            auto renewed = std::make_shared<LWCachedResponse>(*record);
            renewed->response = confirmed;
            renewed->createDate = LWHTTPDate::sharedInstance().now();
            // The copy would otherwise keep the old expiry. With an expiry of 1000 and a renewal
            // at 1500 it would end before it began, and isDateInvalid would reject it. The new
            // lifetime is put on the request before cacheStore, which passes that request on.
            renewed->expireDate.reset();
            request.setLw_cacheExpireTimeInterval(age);
            operation.cacheStore(renewed);
        }
        // Without a lifetime nothing is stored: the entry keeps its times
        // and stays stale, so the next request revalidates it again.
        operation.cacheRevalidatedResponse(confirmed);
        return confirmed->data();
    }
    auto cached = makeCached(operation);
    // Other statuses, such as 206 or 404, are not stored and leave an existing entry untouched.
    if (!cached || response->statusCode() != 200) return std::nullopt;
    auto record = makeRecord(cached, request);
    // An age of 0 leaves the interval that the request already has.
    if (const double age = maxAge(*response); age != 0) request.setLw_cacheExpireTimeInterval(age);
    operation.cacheStore(record);
    return std::nullopt;
}

LWCachePolicyManager& LWCachePolicyManager::sharedInstance() {
    // Never deleted, so lookups still work while other static objects are being destroyed at exit.
    static LWCachePolicyManager* instance = new LWCachePolicyManager();
    return *instance;
}

LWCachePolicyManager::LWCachePolicyManager() {
    addKnownCachePolicyClasses();
}

void LWCachePolicyManager::addKnownCachePolicyClasses() {
    std::lock_guard lock(mutex_);
    // The assignment replaces the whole list: calling this again drops every policy registered
    // since.
    registrations_ = {
        {1, std::make_shared<LWDefaultCachePolicy>()},
        {2, std::make_shared<LWWriteOnlyCachePolicy>()},
        {3, std::make_shared<LWCacheHTTTPProtocolPolicy>()},
    };
}

void LWCachePolicyManager::registeCachePolicyWithPolicyId(uint64_t policyId, LWCachePolicyPtr policy) {
    if (!policy) return;
    std::lock_guard lock(mutex_);
    // Searches from the back to compare with the policy that serves the id now, not with any older
    // one. If id 1 holds A and then B, offering another A is appended and takes over; offering
    // another B changes nothing.
    const auto newest = std::find_if(registrations_.rbegin(), registrations_.rend(),
                                     [&](const auto& r) { return r.cachePolicyId == policyId; });
    if (newest != registrations_.rend() && newest->cachePolicyClass) {
        const LWCachePolicyProtocol& registered = *newest->cachePolicyClass;
        const LWCachePolicyProtocol& offered = *policy;
        // The references make typeid compare the objects' dynamic types. On a match the registered
        // object stays and the offered one is let go.
        if (typeid(registered) == typeid(offered)) return;
    }
    registrations_.push_back({policyId, std::move(policy)});
}

std::vector<LWCachePolicyRegistration> LWCachePolicyManager::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

void LWCachePolicyManager::removeCachePolicy(uint64_t policyId) {
    std::lock_guard lock(mutex_);
    // Removes the older registrations of the id too; otherwise the one before the newest would
    // come back into service.
    std::erase_if(registrations_, [&](const auto& r) { return r.cachePolicyId == policyId; });
}

void LWCachePolicyManager::removeCahcePolicyClass(std::type_index policyClass) {
    std::lock_guard lock(mutex_);
    std::erase_if(registrations_, [&](const auto& r) {
        return r.cachePolicyClass && std::type_index(typeid(*r.cachePolicyClass)) == policyClass;
    });
}

// The returned shared pointer keeps the policy alive for its user even if the registration is
// removed meanwhile.
LWCachePolicyPtr LWCachePolicyManager::policyWithId(uint64_t policyId) const {
    std::lock_guard lock(mutex_);
    for (auto it = registrations_.rbegin(); it != registrations_.rend(); ++it)
        if (it->cachePolicyId == policyId) return it->cachePolicyClass;
    return nullptr;
}

// Gives nullptr when the request's id has no registration, as with 0 unless a caller has
// registered it.
LWCachePolicyPtr LWCachePolicyManager::cachePolicyClassForRequest(LWCachePolicyContext& operation) const {
    return policyWithId(operation.cacheRequest().lw_cachePolicy());
}
