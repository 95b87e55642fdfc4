#include "Net/NSURLCache.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"
#include "Net/KVHTTPCachePolicy.h"
#include "Net/NSHTTPURLResponse.h"

OBJC_REGISTER(NSURLCache);

namespace fs = std::filesystem;

namespace {

// A response larger than this share of a tier's capacity is not kept in that
// tier, as the platform does for its disk cache.
constexpr uint64_t kLargestShare = 20;  // 1/20 = 5 %

std::mutex gSharedMutex;
std::atomic<uint64_t> gNextQueue{0};
std::shared_ptr<NSURLCache> gShared;

// The URL without its fragment; for a request of a byte range, the range
// too, so that parts and whole answers never stand for each other.
std::string keyFor(const NSURLRequest& request) {
    if (!request.URL()) return "";
    std::string s = request.URL()->absoluteString();
    if (auto hash = s.find('#'); hash != std::string::npos) s.erase(hash);
    if (auto range = request.valueForHTTPHeaderField("Range")) s += "\n" + kvhttpcache::normaliseFieldValue(*range);
    return s;
}

std::string fileStem(const std::string& key) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(key.data(), key.size(), digest, &len, EVP_sha256(), nullptr);
    static const char* const kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < len; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

uint64_t sizeOf(const NSCachedURLResponse& cached) {
    uint64_t size = cached.data().size() + 256;
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response())) {
        for (const auto& [name, value] : http->headerLines()) size += name.size() + value.size() + 4;
    }
    return size;
}

std::optional<NSData> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return NSData(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Whether two answers to one URL would leave the same files on disk, apart
// from the time they were stored.
bool sameAnswer(const NSCachedURLResponse& a, const NSCachedURLResponse& b) {
    auto ha = std::dynamic_pointer_cast<NSHTTPURLResponse>(a.response());
    auto hb = std::dynamic_pointer_cast<NSHTTPURLResponse>(b.response());
    return ha && hb && ha->statusCode() == hb->statusCode() && ha->HTTPVersion() == hb->HTTPVersion() &&
           ha->headerLines() == hb->headerLines() && a.data() == b.data();
}

std::mutex gCredentialMutex;
std::vector<std::string>& credentialFields() {
    static std::vector<std::string> fields{"authorization", "proxy-authorization", "cookie"};
    return fields;
}

// The credentials a request carries, as one digest: each credential field
// with a value, by lower-cased name, its value as sent. "" when there is
// none. A digest rather than the values: the entry need not hold a secret
// to tell one member's request from another's.
std::string credentialDigest(const NSURLRequest& request) {
    std::vector<std::pair<std::string, std::string>> carried;
    const auto fields = NSURLCache::credentialHeaderFields();
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (value.empty()) continue;
        std::string lowered = NSStringLowercase(name);
        if (has(fields, lowered.c_str())) carried.emplace_back(std::move(lowered), value);
    }
    if (carried.empty()) return "";
    std::sort(carried.begin(), carried.end());
    std::string text;
    for (const auto& [name, value] : carried) {
        text += name;
        text += '\0';
        text += value;
        text += '\0';
    }
    return fileStem(text);
}

uint64_t directorySize(const std::string& dir) {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file(ec)) total += entry.file_size(ec);
    }
    return total;
}

}  // namespace

struct NSURLCache::Core : std::enable_shared_from_this<NSURLCache::Core> {
    struct Entry {
        std::string key;
        std::shared_ptr<const NSCachedURLResponse> cached;
        uint64_t size;
        // The disk folder that holds (or is about to hold) this very answer;
        // "" when the disk has no copy of it. Lets an unchanged answer skip
        // its rewrite.
        std::string onDiskIn;
    };
    mutable std::mutex mutex_;
    uint64_t memoryCapacity_, diskCapacity_;
    std::string diskPath_;
    std::list<Entry> lru_;  // most recently used first
    std::map<std::string, std::list<Entry>::iterator> index_;
    uint64_t memoryUsage_ = 0;
    // Disk work asked for and not done yet, by key: the entry being written,
    // or nullptr for a removal. What is here answers reads instead of the disk.
    struct Pending {
        std::shared_ptr<const NSCachedURLResponse> cached;
        uint64_t sequence;
    };
    std::map<std::string, Pending> pending_;
    uint64_t sequence_ = 0;
    unsigned pendingClears_ = 0;  // while > 0 the disk's entries are on their way out
    // One label per cache: it tells a block of this cache's queue (whoever
    // queued it) from any other.
    const std::string diskQueueLabel_;
    dispatch_queue_t diskQueue_;
    // Bytes on disk, counted once per folder and then kept up to date; only
    // the disk queue changes them (under mutex_).
    std::string diskUsageDirectory_;
    uint64_t diskUsage_ = 0;
    // The file stems of the entries in the folder indexedDirectory_ ("":
    // not listed yet). Under mutex_.
    std::string indexedDirectory_;
    std::set<std::string> stemsOnDisk_;

    Core(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
        : memoryCapacity_(memoryCapacity),
          diskCapacity_(diskCapacity),
          diskPath_(std::move(diskPath)),
          diskQueueLabel_("kv.urlcache.disk." + std::to_string(gNextQueue.fetch_add(1) + 1)),
          diskQueue_(dispatch_queue_create(diskQueueLabel_, DISPATCH_QUEUE_SERIAL)) {}

    // Queues disk work that keeps this state alive until it has run.
    void async(std::function<void()> work);
    // Whether the calling thread runs a block of the disk queue.
    bool onDiskQueue() const { return dispatch_current_queue_label() == diskQueueLabel_; }

    std::shared_ptr<const NSCachedURLResponse> lookup(const NSURLRequest& request);
    std::shared_ptr<const NSCachedURLResponse> lookupLocked(const std::string& key);
    // What a new entry is known by from then on: the request fields its Vary
    // names, as the request that fetched it carried them, and its age on
    // arrival and freshness lifetime (its request and stored dates set
    // before). `vary`: those fields when already read from this very answer
    // (nullopt: read here).
    static void noteArrival(NSCachedURLResponse& cached, const NSHTTPURLResponse& http, const NSURLRequest& request,
                            std::optional<NSCachedURLResponse::VaryFields> vary);
    // Keeps an entry whose policy has been decided (not NotAllowed).
    void store(std::string key, std::shared_ptr<NSCachedURLResponse> cached, NSURLCacheStoragePolicy policy);
    void remove(const std::string& key);
    void removeAll();
    uint64_t diskCapacity() const {
        std::lock_guard lock(mutex_);
        return diskCapacity_;
    }
    std::string diskDirectoryLocked() const;
    void trimMemoryLocked();
    bool onDiskLocked(const std::string& dir, const std::string& stem);
    void noteDiskEntry(const std::string& dir, const std::string& stem, bool present);
    void forgetDiskCopyLocked(const std::string& key);
    void removeMemoryLocked(const std::string& key);
    void scheduleDiskWork(const std::string& key, std::shared_ptr<const NSCachedURLResponse> cached);
    void settle(const std::string& key, uint64_t sequence);
    bool isLatest(const std::string& key, uint64_t sequence) const;
    // Disk queue only.
    void writeToDisk(const std::string& dir, const std::string& key, const NSCachedURLResponse& cached);
    uint64_t& diskUsageOnQueue(const std::string& dir);
    void removeFromDisk(const std::string& dir, const std::string& key);
    void trimDisk(const std::string& dir);
};

void NSURLCache::Core::async(std::function<void()> work) {
    dispatch_async(diskQueue_, [self = shared_from_this(), work = std::move(work)] { work(); });
}

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache() {
    std::lock_guard lock(gSharedMutex);
    if (!gShared) gShared = std::make_shared<NSURLCache>(4u * 1024 * 1024, 20u * 1024 * 1024, "KVURLCache");
    return gShared;
}

void NSURLCache::setSharedURLCache(std::shared_ptr<NSURLCache> cache) {
    std::lock_guard lock(gSharedMutex);
    gShared = std::move(cache);
}

NSURLCache::NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : core_(std::make_shared<Core>(memoryCapacity, diskCapacity, std::move(diskPath))) {}

// A later cache over the same folder (a relaunch) must find what this one
// wrote: the work queued so far lands first. On the disk queue itself that
// wait would wait for itself; the queued work holds its state and runs after.
NSURLCache::~NSURLCache() {
    if (!core_->onDiskQueue()) waitForPendingWrites();
}

dispatch_queue_t NSURLCache::diskQueue() const {
    return core_->diskQueue_;
}

void NSURLCache::waitForPendingWrites() const {
    dispatch_sync(core_->diskQueue_, [] {});
}

void NSURLCache::addCredentialHeaderField(const std::string& name) {
    std::lock_guard lock(gCredentialMutex);
    auto& fields = credentialFields();
    if (std::string key = NSStringLowercase(name); !key.empty() && !has(fields, key.c_str()))
        fields.push_back(std::move(key));
}

std::vector<std::string> NSURLCache::credentialHeaderFields() {
    std::lock_guard lock(gCredentialMutex);
    return credentialFields();
}

bool NSURLCache::isCredentialHeaderField(std::string_view name) {
    std::lock_guard lock(gCredentialMutex);
    const auto& fields = credentialFields();
    return std::any_of(fields.begin(), fields.end(),
                       [&](const std::string& f) { return KVEqualsIgnoringCase(f, name); });
}

NSURLCacheStoragePolicy NSURLCache::storagePolicyFor(const NSURLRequest& request, const NSURLResponse& response) {
    std::optional<NSCachedURLResponse::VaryFields> vary;
    return storagePolicyFor(request, response, vary);
}

NSURLCacheStoragePolicy NSURLCache::storagePolicyFor(const NSURLRequest& request, const NSURLResponse& response,
                                                     std::optional<NSCachedURLResponse::VaryFields>& vary) {
    if (request.HTTPMethod() != "GET") return NSURLCacheStorageNotAllowed;
    const auto* http = dynamic_cast<const NSHTTPURLResponse*>(&response);
    if (!http) return NSURLCacheStorageAllowedInMemoryOnly;  // the disk keeps HTTP answers only
    const long status = http->statusCode();
    const auto answer = kvhttpcache::parseCacheControl(http->valuesForHTTPHeaderField("Cache-Control"));
    if (status == 206) {
        // A part is kept only beside the range that asked for it.
        if (!request.valueForHTTPHeaderField("Range") || !http->valueForHTTPHeaderField("Content-Range"))
            return NSURLCacheStorageNotAllowed;
    } else if (!kvhttpcache::isHeuristicallyCacheable(status) || status >= 300) {
        // Kept only when something later can use it: a lifetime, or (for the
        // statuses cacheable by default) a validator to ask with.
        const bool lifetime = kvhttpcache::hasExplicitLifetime(*http, answer) || answer.isPublic;
        const bool validator =
            kvhttpcache::isHeuristicallyCacheable(status) &&
            (http->valueForHTTPHeaderField("ETag") || http->valueForHTTPHeaderField("Last-Modified"));
        if (status < 200 || status == 304 || (!lifetime && !validator)) return NSURLCacheStorageNotAllowed;
    }
    // A stored Set-Cookie would keep the session's cookie, and replay it.
    if (http->valueForHTTPHeaderField("Set-Cookie") || http->valueForHTTPHeaderField("Set-Cookie2"))
        return NSURLCacheStorageNotAllowed;
    if (answer.noStore || kvhttpcache::requestDirectives(request.allHTTPHeaderFields()).noStore)
        return NSURLCacheStorageNotAllowed;
    vary = kvhttpcache::varyFields(*http, request.allHTTPHeaderFields());
    if (!vary) return NSURLCacheStorageNotAllowed;  // Vary: *

    bool personal = answer.isPrivate;
    if (!personal) {
        const auto fields = credentialHeaderFields();
        for (const auto& [name, value] : request.allHTTPHeaderFields()) {
            if (value.empty()) continue;
            for (const std::string& field : fields) {
                if (KVEqualsIgnoringCase(name, field)) personal = true;
            }
        }
    }
    if (!personal) return NSURLCacheStorageAllowed;
    return request.cachesCredentialedResponse() ? NSURLCacheStorageAllowedInMemoryOnly : NSURLCacheStorageNotAllowed;
}

std::string NSURLCache::diskDirectory() const {
    std::lock_guard lock(core_->mutex_);
    return core_->diskDirectoryLocked();
}

std::string NSURLCache::Core::diskDirectoryLocked() const {
    if (diskPath_.empty() || diskCapacity_ == 0) return "";
    if (diskPath_.starts_with('/')) return diskPath_;
    auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
    if (caches.empty()) return "";
    return NSStringByAppendingPathComponent(caches.front(), diskPath_);
}

std::shared_ptr<const NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request) {
    return core_->lookup(request);
}

std::shared_ptr<const NSCachedURLResponse> NSURLCache::Core::lookup(const NSURLRequest& request) {
    std::string key = keyFor(request);
    if (key.empty()) return nullptr;
    std::shared_ptr<const NSCachedURLResponse> cached;
    {
        std::lock_guard lock(mutex_);
        cached = lookupLocked(key);
    }
    if (!cached) return nullptr;
    if (!kvhttpcache::varyMatches(cached->varyFields(), request.allHTTPHeaderFields())) return nullptr;
    // One member's answer is never another's, nor an anonymous request's;
    // an anonymous answer (all the disk holds) serves no credentialed request.
    if (cached->credentialDigest_ != credentialDigest(request)) return nullptr;
    return cached;
}

std::shared_ptr<const NSCachedURLResponse> NSURLCache::Core::lookupLocked(const std::string& key) {
    if (auto it = index_.find(key); it != index_.end()) {
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->cached;
    }
    // Disk work not done yet decides: the entry on its way, or none.
    if (auto it = pending_.find(key); it != pending_.end()) return it->second.cached;
    if (pendingClears_ > 0) return nullptr;
    std::string dir = diskDirectoryLocked();
    if (dir.empty()) return nullptr;
    const std::string name = fileStem(key);
    if (!onDiskLocked(dir, name)) return nullptr;
    fs::path stem = fs::path(dir) / name;
    auto meta = readAll(stem.string() + ".meta");
    auto body = readAll(stem.string() + ".body");
    if (!meta || !body) return nullptr;
    auto json = nlohmann::json::parse(meta->begin(), meta->end(), nullptr, false);
    if (json.is_discarded() || !json.is_object() || json.value("key", json.value("url", "")) != key ||
        json.value("size", uint64_t{0}) != body->size()) {
        return nullptr;  // a torn or foreign entry reads as a miss
    }
    NSHTTPURLResponse::HeaderLines lines;
    for (const auto& pair : json.value("headers", nlohmann::json::array())) {
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
            lines.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    auto response =
        std::make_shared<NSHTTPURLResponse>(NSURL::URLWithString(json.value("url", key)), json.value("status", 200L),
                                            json.value("version", std::string("HTTP/1.1")), std::move(lines));
    auto entry = std::make_shared<NSCachedURLResponse>(response, std::move(*body));
    entry->storedDate_ = json.value("stored", 0.0);
    entry->requestDate_ = json.value("requested", entry->storedDate_);
    entry->initialAge_ = json.value("initialAge", 0.0);
    entry->freshnessLifetime_ = kvhttpcache::freshnessLifetime(*response, entry->storedDate_);
    for (const auto& pair : json.value("vary", nlohmann::json::array())) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string()) continue;
        entry->varyFields_.emplace_back(pair[0].get<std::string>(),
                                        pair[1].is_string() ? std::optional(pair[1].get<std::string>()) : std::nullopt);
    }
    // Another run's monotonic clock means nothing here: the age goes on from
    // the stored wall time, and a stored time in the future (the clock went
    // back) leaves nothing to trust: stale.
    const double kept = KVClock::wallNow() - entry->storedDate_;
    entry->ageAtAnchor_ = kept < 0 ? std::numeric_limits<double>::infinity() : entry->initialAge_ + kept;
    entry->monotonicAnchor_ = KVClock::monotonicNow();
    uint64_t size = sizeOf(*entry);
    if (size <= memoryCapacity_ / kLargestShare) {
        lru_.push_front(Entry{key, entry, size, dir});
        index_[key] = lru_.begin();
        memoryUsage_ += size;
        trimMemoryLocked();
    }
    return entry;
}

bool NSURLCache::Core::onDiskLocked(const std::string& dir, const std::string& stem) {
    if (indexedDirectory_ != dir) {
        // Listed under the lock: the disk queue's writes and removals that
        // end meanwhile note themselves here afterwards.
        stemsOnDisk_.clear();
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            if (entry.path().extension() == ".meta") stemsOnDisk_.insert(entry.path().stem().string());
        }
        indexedDirectory_ = dir;
    }
    return stemsOnDisk_.count(stem) > 0;
}

void NSURLCache::Core::noteDiskEntry(const std::string& dir, const std::string& stem, bool present) {
    std::lock_guard lock(mutex_);
    if (indexedDirectory_ != dir) return;  // not listed yet: the listing will see the folder as it is
    if (present) {
        stemsOnDisk_.insert(stem);
    } else {
        stemsOnDisk_.erase(stem);
    }
}

void NSURLCache::storeLoadedResponse(const std::shared_ptr<NSURLResponse>& response, const NSData& data,
                                     const NSURLRequest& request, double requestDate) {
    if (!response) return;
    // Decided from the headers before anything is copied: most answers of
    // the app's API are never kept.
    std::optional<NSCachedURLResponse::VaryFields> vary;
    NSURLCacheStoragePolicy policy = storagePolicyFor(request, *response, vary);
    if (policy == NSURLCacheStorageNotAllowed) return;
    std::string key = keyFor(request);
    if (key.empty()) return;
    auto kept = response;
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response)) {
        auto lines = kvhttpcache::storableHeaderLines(http->headerLines());
        if (lines.size() != http->headerLines().size()) {
            kept = std::make_shared<NSHTTPURLResponse>(http->URL(), http->statusCode(), http->HTTPVersion(),
                                                       std::move(lines));
            // The Vary read above may be among the fields just dropped: the
            // entry's own fields decide.
            vary.reset();
        }
    }
    // The body is copied once, into the entry.
    auto cached = std::make_shared<NSCachedURLResponse>(kept, data, policy);
    if (!std::isnan(requestDate)) cached->requestDate_ = std::min(requestDate, cached->storedDate_);
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(kept))
        Core::noteArrival(*cached, *http, request, std::move(vary));
    core_->store(std::move(key), std::move(cached), policy);
}

void NSURLCache::storeCachedResponse(const NSCachedURLResponse& cachedResponse, const NSURLRequest& request) {
    std::string key = keyFor(request);
    if (key.empty() || !cachedResponse.response()) return;
    // The stricter of the caller's policy and the rules.
    std::optional<NSCachedURLResponse::VaryFields> vary;
    NSURLCacheStoragePolicy policy =
        std::max(cachedResponse.storagePolicy(), storagePolicyFor(request, *cachedResponse.response(), vary));
    if (policy == NSURLCacheStorageNotAllowed) return;
    auto cached = std::make_shared<NSCachedURLResponse>(cachedResponse);
    cached->storedDate_ = cached->requestDate_ = KVClock::wallNow();
    cached->monotonicAnchor_ = KVClock::monotonicNow();
    if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response()))
        Core::noteArrival(*cached, *http, request, std::move(vary));
    core_->store(std::move(key), std::move(cached), policy);
}

void NSURLCache::Core::noteArrival(NSCachedURLResponse& cached, const NSHTTPURLResponse& http,
                                   const NSURLRequest& request, std::optional<NSCachedURLResponse::VaryFields> vary) {
    if (!vary) vary = kvhttpcache::varyFields(http, request.allHTTPHeaderFields());
    cached.varyFields_ = std::move(vary).value_or(NSCachedURLResponse::VaryFields{});
    cached.credentialDigest_ = credentialDigest(request);
    cached.initialAge_ = cached.ageAtAnchor_ =
        kvhttpcache::correctedInitialAge(http, cached.requestDate_, cached.storedDate_);
    cached.freshnessLifetime_ = kvhttpcache::freshnessLifetime(http, cached.storedDate_);
}

void NSURLCache::Core::store(std::string key, std::shared_ptr<NSCachedURLResponse> cached,
                             NSURLCacheStoragePolicy policy) {
    cached->storagePolicy_ = policy;
    uint64_t size = sizeOf(*cached);

    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached->response());

    std::lock_guard lock(mutex_);
    const std::string dir = diskDirectoryLocked();
    const bool toDisk =
        !dir.empty() && policy == NSURLCacheStorageAllowed && size <= diskCapacity_ / kLargestShare && http;
    // An app asks for the same resources again and again: an answer equal to
    // the copy the disk already holds (or is about to) is not written again,
    // unless it may be fresh: its age then counts from the time it is stored.
    bool unchanged = false;
    if (auto it = index_.find(key); toDisk && it != index_.end()) {
        const Entry& old = *it->second;
        unchanged = old.onDiskIn == dir && cached->freshnessLifetime() <= 0 && sameAnswer(*old.cached, *cached);
    }
    removeMemoryLocked(key);
    if (size <= memoryCapacity_ / kLargestShare) {
        lru_.push_front(Entry{key, cached, size, toDisk ? dir : std::string()});
        index_[key] = lru_.begin();
        memoryUsage_ += size;
        trimMemoryLocked();
    }
    if (dir.empty() || unchanged) return;
    // An entry that may not be written still replaces an older disk copy.
    scheduleDiskWork(key, toDisk ? cached : nullptr);
}

void NSURLCache::Core::scheduleDiskWork(const std::string& key, std::shared_ptr<const NSCachedURLResponse> cached) {
    std::string dir = diskDirectoryLocked();
    uint64_t sequence = ++sequence_;
    pending_[key] = Pending{cached, sequence};
    async([this, dir, key, cached = std::move(cached), sequence] {
        // Work that a later store or removal of the same key has replaced
        // (or a clear has dropped) is skipped: that later work, queued behind
        // this one, leaves the disk as it must be. A burst of answers to one
        // URL costs one write, not one per answer.
        if (!isLatest(key, sequence)) return;
        if (cached) {
            writeToDisk(dir, key, *cached);
        } else {
            removeFromDisk(dir, key);
        }
        settle(key, sequence);
    });
}

bool NSURLCache::Core::isLatest(const std::string& key, uint64_t sequence) const {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(key);
    return it != pending_.end() && it->second.sequence == sequence;
}

void NSURLCache::Core::settle(const std::string& key, uint64_t sequence) {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(key); it != pending_.end() && it->second.sequence == sequence) pending_.erase(it);
}

void NSURLCache::Core::writeToDisk(const std::string& dir, const std::string& key, const NSCachedURLResponse& cached) {
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(cached.response());
    removeFromDisk(dir, key);
    if (!kvCreatePrivateDirectories(dir)) {
        std::lock_guard lock(mutex_);
        forgetDiskCopyLocked(key);
        return;
    }
    fs::path stem = fs::path(dir) / fileStem(key);
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : http->headerLines()) headers.push_back({name, value});
    nlohmann::json vary = nlohmann::json::array();
    for (const auto& [name, value] : cached.varyFields()) {
        vary.push_back({name, value ? nlohmann::json(*value) : nlohmann::json(nullptr)});
    }
    const std::string url = http->URL() ? http->URL()->absoluteString() : key;
    nlohmann::json meta = {{"key", key},
                           {"url", url},
                           {"status", http->statusCode()},
                           {"version", http->HTTPVersion()},
                           {"headers", headers},
                           {"stored", cached.storedDate()},
                           {"requested", cached.requestDate()},
                           {"initialAge", cached.initialAge_},
                           {"vary", vary},
                           {"size", cached.data().size()}};
    // Body first: a meta file only ever describes a complete body. No fsync:
    // a cache may lose entries in a crash, and the size check on reading
    // catches a body that did not make it.
    std::string metaText = meta.dump();
    const auto& data = cached.data();
    if (!kvWritePrivateFileQuickly(stem.string() + ".body",
                                   std::string_view(reinterpret_cast<const char*>(data.data()), data.size())) ||
        !kvWritePrivateFileQuickly(stem.string() + ".meta", metaText)) {
        {
            std::lock_guard lock(mutex_);
            forgetDiskCopyLocked(key);
        }
        std::error_code ec;
        fs::remove(stem.string() + ".meta", ec);
        fs::remove(stem.string() + ".body", ec);
        return;
    }
    noteDiskEntry(dir, stem.filename().string(), true);
    uint64_t& usage = diskUsageOnQueue(dir);
    usage += data.size() + metaText.size();
    if (usage > diskCapacity()) trimDisk(dir);
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request) {
    std::string key = keyFor(request);
    if (!key.empty()) core_->remove(key);
}

void NSURLCache::Core::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    removeMemoryLocked(key);
    if (!diskDirectoryLocked().empty()) scheduleDiskWork(key, nullptr);
}

void NSURLCache::removeAllCachedResponses() {
    core_->removeAll();
}

void NSURLCache::Core::removeAll() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    index_.clear();
    memoryUsage_ = 0;
    pending_.clear();
    std::string dir = diskDirectoryLocked();
    if (dir.empty()) return;
    ++pendingClears_;
    async([this, dir] {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            auto ext = entry.path().extension();
            if (ext == ".meta" || ext == ".body" || ext == ".tmp") fs::remove(entry.path(), ec);
        }
        diskUsageDirectory_ = dir;
        diskUsage_ = directorySize(dir);
        std::lock_guard lock(mutex_);
        if (indexedDirectory_ == dir) stemsOnDisk_.clear();
        --pendingClears_;
    });
}

uint64_t NSURLCache::memoryCapacity() const {
    std::lock_guard lock(core_->mutex_);
    return core_->memoryCapacity_;
}

uint64_t NSURLCache::diskCapacity() const {
    return core_->diskCapacity();
}

void NSURLCache::setMemoryCapacity(uint64_t bytes) {
    std::lock_guard lock(core_->mutex_);
    core_->memoryCapacity_ = bytes;
    core_->trimMemoryLocked();
}

void NSURLCache::setDiskCapacity(uint64_t bytes) {
    Core& core = *core_;
    std::lock_guard lock(core.mutex_);
    core.diskCapacity_ = bytes;
    if (std::string dir = core.diskDirectoryLocked(); !dir.empty()) core.async([&core, dir] { core.trimDisk(dir); });
}

uint64_t NSURLCache::currentMemoryUsage() const {
    std::lock_guard lock(core_->mutex_);
    return core_->memoryUsage_;
}

uint64_t NSURLCache::currentDiskUsage() const {
    std::string dir = diskDirectory();
    if (dir.empty()) return 0;
    // The count belongs to the disk queue: asked there, after the work before.
    uint64_t usage = 0;
    Core& core = *core_;
    dispatch_sync(core.diskQueue_, [&] { usage = core.diskUsageOnQueue(dir); });
    return usage;
}

uint64_t& NSURLCache::Core::diskUsageOnQueue(const std::string& dir) {
    if (diskUsageDirectory_ != dir) {
        diskUsageDirectory_ = dir;
        diskUsage_ = directorySize(dir);
    }
    return diskUsage_;
}

void NSURLCache::Core::removeFromDisk(const std::string& dir, const std::string& key) {
    const std::string name = fileStem(key);
    fs::path stem = fs::path(dir) / name;
    // Forgotten first: a read never opens files that are on their way out.
    noteDiskEntry(dir, name, false);
    uint64_t& usage = diskUsageOnQueue(dir);
    std::error_code ec;
    for (const char* ext : {".meta", ".body"}) {
        std::string path = stem.string() + ext;
        uint64_t size = fs::file_size(path, ec);
        if (!ec && fs::remove(path, ec)) usage -= std::min(usage, size);
    }
}

void NSURLCache::Core::removeMemoryLocked(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    memoryUsage_ -= it->second->size;
    lru_.erase(it->second);
    index_.erase(it);
}

void NSURLCache::Core::forgetDiskCopyLocked(const std::string& key) {
    if (auto it = index_.find(key); it != index_.end()) it->second->onDiskIn.clear();
}

void NSURLCache::Core::trimMemoryLocked() {
    while (memoryUsage_ > memoryCapacity_ && !lru_.empty()) removeMemoryLocked(lru_.back().key);
}

void NSURLCache::Core::trimDisk(const std::string& dir) {
    const uint64_t capacity = diskCapacity();
    struct File {
        fs::path stem;
        fs::file_time_type time;
        uint64_t size;
    };
    std::vector<File> files;
    uint64_t total = 0;
    std::error_code ec;
    // Which files go is decided below, from the folder: from here on no
    // answer in memory counts as being on disk, so the next store of each
    // writes it again.
    {
        std::lock_guard lock(mutex_);
        for (Entry& entry : lru_) entry.onDiskIn.clear();
    }
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".meta") continue;
        fs::path stem = entry.path();
        stem.replace_extension();
        uint64_t size = entry.file_size(ec) + fs::file_size(stem.string() + ".body", ec);
        if (ec) size = entry.file_size(ec);
        files.push_back({stem, entry.last_write_time(ec), size});
        total += size;
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.time < b.time; });
    for (const auto& f : files) {
        if (total <= capacity) break;
        noteDiskEntry(dir, f.stem.filename().string(), false);
        fs::remove(f.stem.string() + ".meta", ec);
        fs::remove(f.stem.string() + ".body", ec);
        total -= std::min(total, f.size);
    }
    diskUsageDirectory_ = dir;
    diskUsage_ = total;
}
