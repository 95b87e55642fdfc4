#include "QVVideoPlayer/Proxy/QVVideoCacheProxy.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "JQFoundation/NSData+JQEncode.h"

// Named rather than anonymous: the proxy's Impl (outside it) holds these types.
namespace qvvideocache {

namespace fs = std::filesystem;

constexpr const char* kProxyPath = "/request.mp4";
constexpr long kConnectTimeoutSeconds = 10;
// An origin sending less than 1 byte a second for this long has stalled.
constexpr long kStallSeconds = 20;

std::string sharedDirectoryOverride;

bool isWebAddress(const std::string& text) {
    auto url = NSURL::URLWithString(text);
    if (!url) return false;
    std::string scheme = url->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), ::tolower);
    return (scheme == "http" || scheme == "https") && !url->host().empty();
}

std::string percentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The cache file's name: the MD5 of the origin address.
std::string md5Hex(const std::string& text) { return jq_dataToMd5(std::vector<uint8_t>(text.begin(), text.end())); }

void curlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One request to the origin: the headers come to `onHeaders` (status,
// content type, total length or -1); body bytes go to `onBody`, which
// answers false to stop.
struct OriginFetch {
    long status = 0;
    std::string contentType;
    int64_t total = -1;          // the whole resource's length
    int64_t firstByte = 0;       // where the body starts in the resource
    int64_t lastByte = -1;       // where a part's body ends (its Content-Range), -1 when not said
    int64_t contentLength = -1;  // the body's announced length, -1 when not said
    bool headersDone = false;
    std::string error;
    std::function<bool()> onHeaders;
    std::function<bool(const char*, size_t)> onBody;

    static size_t header(char* data, size_t size, size_t count, void* opaque) {
        auto* f = static_cast<OriginFetch*>(opaque);
        const std::string line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {  // a new answer (after a redirect too)
            f->status = 0;
            f->total = -1;
            f->firstByte = 0;
            f->lastByte = -1;
            f->contentLength = -1;
            f->contentType.clear();
            const size_t sp = line.find(' ');
            if (sp != std::string::npos) f->status = std::strtol(line.c_str() + sp + 1, nullptr, 10);
            return size * count;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return size * count;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        value.erase(0, value.find_first_not_of(" \t"));
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
        if (name == "content-type") f->contentType = value;
        if (name == "content-length") {
            f->contentLength = std::strtoll(value.c_str(), nullptr, 10);
            if (f->status == 200) f->total = f->contentLength;
        }
        if (name == "content-range") {  // "bytes a-b/total"
            const size_t slash = value.find('/');
            const size_t space = value.find(' ');
            const size_t dash = value.find('-');
            if (slash != std::string::npos && value.substr(slash + 1) != "*")
                f->total = std::strtoll(value.c_str() + slash + 1, nullptr, 10);
            if (space != std::string::npos) f->firstByte = std::strtoll(value.c_str() + space + 1, nullptr, 10);
            if (dash != std::string::npos && (slash == std::string::npos || dash < slash))
                f->lastByte = std::strtoll(value.c_str() + dash + 1, nullptr, 10);
        }
        return size * count;
    }
    static size_t body(char* data, size_t size, size_t count, void* opaque) {
        auto* f = static_cast<OriginFetch*>(opaque);
        if (!f->headersDone) {
            f->headersDone = true;
            if (f->onHeaders && !f->onHeaders()) return 0;
        }
        if (!f->onBody) return 0;
        return f->onBody(data, size * count) ? size * count : 0;
    }

    // Runs the request; true when the body came whole.
    bool run(const std::string& url, const std::string& range) {
        curlOnce();
        CURL* curl = curl_easy_init();
        if (!curl) {
            error = "no curl handle";
            return false;
        }
        curl_slist* headers = nullptr;
        if (!range.empty()) headers = curl_slist_append(headers, ("Range: bytes=" + range).c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Nothing but http(s), redirects included.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OriginFetch::header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OriginFetch::body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        const CURLcode rc = curl_easy_perform(curl);
        if (rc == CURLE_OK && !headersDone) {  // an empty body
            headersDone = true;
            if (onHeaders) onHeaders();
        }
        if (rc != CURLE_OK) error = curl_easy_strerror(rc);
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return rc == CURLE_OK;
    }
};

}  // namespace qvvideocache

using namespace qvvideocache;

struct QVVideoCacheProxy::Impl {
    std::string directory;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> running{false};
    int port = 0;
    mutable std::mutex mutex;
    uint64_t maxLength = 524288000;
    uint64_t partCounter = 0;
    struct Meta {
        int64_t total = -1;
        std::string type;
    };
    std::map<std::string, Meta> metas;  // by origin

    fs::path fileFor(const std::string& origin) const { return fs::path(directory) / (md5Hex(origin) + ".mp4"); }

    // The length and type of the origin's resource: from the cache, from
    // what an earlier request learnt, else asked of the origin. Status 0 on
    // success, else the status to answer.
    int describe(const std::string& origin, Meta* meta) {
        std::error_code ec;
        const fs::path file = fileFor(origin);
        {
            std::lock_guard lock(mutex);
            if (fs::is_regular_file(file, ec)) {
                meta->total = static_cast<int64_t>(fs::file_size(file, ec));
                auto it = metas.find(origin);
                meta->type = it != metas.end() && !it->second.type.empty() ? it->second.type : "video/mp4";
                return ec ? 500 : 0;
            }
            auto it = metas.find(origin);
            if (it != metas.end()) {
                *meta = it->second;
                return 0;
            }
        }
        OriginFetch probe;
        probe.onHeaders = [] { return false; };  // the headers are all we want
        probe.run(origin, "0-0");
        if (probe.status == 0) return 502;
        if (probe.status >= 300) return static_cast<int>(probe.status);
        if (probe.total < 0) return 502;  // no length: nothing to answer ranges from
        meta->total = probe.total;
        meta->type = probe.contentType.empty() ? "video/mp4" : probe.contentType;
        std::lock_guard lock(mutex);
        metas[origin] = *meta;
        return 0;
    }

    // When each cached video was last used, by this process (file times are
    // too coarse to order uses a few milliseconds apart).
    std::map<std::string, uint64_t> lastUse;
    uint64_t useCounter = 0;

    void remember(const fs::path& file) {
        std::lock_guard lock(mutex);
        lastUse[file.filename().string()] = ++useCounter;
    }

    void touch(const fs::path& file) {
        ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);  // for the next process
        remember(file);
    }

    // Drops the videos used longest ago until the cache fits its bound.
    void evict() {
        std::lock_guard lock(mutex);
        std::error_code ec;
        struct Entry {
            fs::path path;
            uint64_t size;
            uint64_t use;  // 0: not used by this process
            fs::file_time_type time;
        };
        std::vector<Entry> entries;
        uint64_t total = 0;
        for (const auto& e : fs::directory_iterator(directory, ec)) {
            if (!e.is_regular_file(ec) || e.path().extension() != ".mp4") continue;
            auto it = lastUse.find(e.path().filename().string());
            entries.push_back({e.path(), static_cast<uint64_t>(e.file_size(ec)), it == lastUse.end() ? 0 : it->second,
                               e.last_write_time(ec)});
            total += entries.back().size;
        }
        // Oldest first: what an earlier process left (by file time), then this
        // process's uses in order.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.use != b.use ? a.use < b.use : a.time < b.time;
        });
        for (const auto& e : entries) {
            if (total <= maxLength) break;
            fs::remove(e.path, ec);
            lastUse.erase(e.path.filename().string());
            total -= e.size;
        }
    }

    // What an earlier answer taught about an origin is dropped when a later
    // one disagrees with it: the next request asks the origin afresh, so a
    // length it once got wrong does not break the address for good.
    void forget(const std::string& origin) {
        std::lock_guard lock(mutex);
        metas.erase(origin);
    }

    // Everything held of an origin: its learnt length, its cached video and
    // the parts being written for it (a download going on now is then not
    // kept: its rename finds no part).
    void discard(const std::string& origin) {
        std::lock_guard lock(mutex);
        metas.erase(origin);
        const std::string name = md5Hex(origin);
        lastUse.erase(name + ".mp4");
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(directory, ec)) {
            const std::string file = e.path().filename().string();
            if (file == name + ".mp4" || file.rfind(name + ".part", 0) == 0) fs::remove(e.path(), ec);
        }
    }

    // Streams [offset, offset + length) of the origin to the client, and
    // keeps the whole video when this answer is all of it. An answer is used
    // only when it is the part asked for: a 206 whose Content-Range is
    // exactly that part of a resource of the known length (and whose body is
    // no longer), or a 200 of the known length. Anything else ends the
    // answer early, stores nothing and forgets the known length.
    bool relay(const std::string& origin, const Meta& meta, size_t offset, size_t length, httplib::DataSink& sink) {
        const fs::path file = fileFor(origin);
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) return serveFile(file, offset, length, sink);

        const bool whole = offset == 0 && static_cast<int64_t>(length) == meta.total;
        fs::path part;
        int fd = -1;
        if (whole && meta.total > 0 && static_cast<uint64_t>(meta.total) <= maxCacheLength()) {
            std::lock_guard lock(mutex);
            part = fs::path(directory) / (md5Hex(origin) + ".part" + std::to_string(++partCounter));
            fd = kvOpenPrivateFile(part.string(), O_CREAT | O_TRUNC | O_WRONLY);
        }
        const auto asked = static_cast<int64_t>(length);
        size_t sent = 0;
        bool playerGone = false;
        int64_t skip = 0;
        std::string disagreement;
        // The last bytes of a video being stored wait until the answer has
        // ended as announced: then the file is renamed into place before
        // they go out, so a player that has it all finds it cached.
        std::string tail;
        OriginFetch fetch;
        fetch.onHeaders = [&] {
            if (fetch.status == 200) {
                if (fetch.total >= 0 && fetch.total != meta.total) disagreement = "a whole answer of another length";
                // Of unknown length, its end cannot be checked: relayed, not kept.
                if (fetch.total < 0 && fd >= 0) {
                    ::close(fd);
                    fd = -1;
                }
                skip = static_cast<int64_t>(offset);  // the origin ignored the range
            } else if (fetch.status != 206) {
                disagreement = "status " + std::to_string(fetch.status);
            } else if (fetch.firstByte != static_cast<int64_t>(offset) ||
                       fetch.lastByte != static_cast<int64_t>(offset) + asked - 1) {
                disagreement = "a part other than the one asked for";
            } else if (fetch.total != meta.total) {
                disagreement = "a part of a resource of another length";
            } else if (fetch.contentLength >= 0 && fetch.contentLength != asked) {
                disagreement = "a body of another length than its range";
            }
            return disagreement.empty();
        };
        fetch.onBody = [&](const char* data, size_t n) {
            if (skip > 0) {
                const size_t drop = std::min<size_t>(n, static_cast<size_t>(skip));
                data += drop;
                n -= drop;
                skip -= static_cast<int64_t>(drop);
            }
            if (n > length - sent) {
                // A whole answer goes on past the part; a part must not.
                if (fetch.status == 206) {
                    disagreement = "a body longer than its range";
                    return false;
                }
                n = length - sent;
            }
            if (n == 0) return sent < length;
            if (fd >= 0 && ::write(fd, data, n) != static_cast<ssize_t>(n)) {
                ::close(fd);
                fd = -1;
            }
            if (fd >= 0 && sent + n == length) {
                tail.assign(data, n);
                sent += n;
                return true;
            }
            if (!sink.write(data, n)) {  // the player hung up
                playerGone = true;
                return false;
            }
            sent += n;
            return true;
        };
        const std::string range = std::to_string(offset) + "-" + std::to_string(offset + length - 1);
        const bool finished = fetch.run(origin, range);
        bool ok = sent == length && disagreement.empty();
        bool kept = false;
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
            // A body cut short by the stall limit or a dropped connection is
            // not the video either, even when its bytes were all counted.
            if (ok && finished) {
                std::error_code renamed;
                fs::rename(part, file, renamed);
                kept = !renamed;
                if (kept) {
                    remember(file);
                    evict();
                }
            }
            if (ok && !tail.empty() && !sink.write(tail.data(), tail.size())) {
                ok = false;
                playerGone = true;
            }
        }
        if (!part.empty() && !kept) fs::remove(part, ec);
        if (!disagreement.empty()) {
            forget(origin);
            NSLog("QVVideoCacheProxy: %s answered %s for bytes %s: nothing of it is kept", origin.c_str(),
                  disagreement.c_str(), range.c_str());
        } else if (sent != length && !playerGone) {
            // An answer that ends before the length it was asked for (and
            // agreed to) contradicts that length: an origin that claimed more
            // than it has must not keep the next, honest, play from working.
            forget(origin);
            NSLog("QVVideoCacheProxy: %s ended after %zu of %zu bytes (%s)", origin.c_str(), sent, length,
                  fetch.error.empty() ? "the origin closed the answer" : fetch.error.c_str());
        }
        return ok;
    }

    bool serveFile(const fs::path& file, size_t offset, size_t length, httplib::DataSink& sink) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        touch(file);
        std::vector<char> buffer(256 * 1024);
        size_t sent = 0;
        bool ok = true;
        while (sent < length) {
            const ssize_t n = ::pread(fd, buffer.data(), std::min(buffer.size(), length - sent),
                                      static_cast<off_t>(offset + sent));
            if (n <= 0 || !sink.write(buffer.data(), static_cast<size_t>(n))) {
                ok = false;
                break;
            }
            sent += static_cast<size_t>(n);
        }
        ::close(fd);
        return ok;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        const std::string origin = req.has_param("url") ? req.get_param_value("url") : "";
        if (!isWebAddress(origin)) {
            res.status = 400;
            res.set_content("only http and https addresses are played through the cache", "text/plain");
            return;
        }
        Meta meta;
        if (const int status = describe(origin, &meta); status != 0) {
            res.status = status;
            res.set_content("the origin answered " + std::to_string(status), "text/plain");
            return;
        }
        res.set_header("Accept-Ranges", "bytes");
        // The server library works out the player's range against the
        // whole length and asks for exactly those bytes.
        res.set_content_provider(static_cast<size_t>(meta.total), meta.type,
                                 [this, origin, meta](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return relay(origin, meta, offset, length, sink);
                                 });
    }

    uint64_t maxCacheLength() const {
        std::lock_guard lock(mutex);
        return maxLength;
    }
};

QVVideoCacheProxy& QVVideoCacheProxy::shared() {
    static QVVideoCacheProxy* proxy = [] {
        std::string folder = sharedDirectoryOverride;
        if (folder.empty())
            folder = (fs::path(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true).front()) /
                      "QVVideoCache").string();
        return new QVVideoCacheProxy(folder);  // serving threads may outlive static destruction
    }();
    return *proxy;
}

void QVVideoCacheProxy::kvSetSharedCacheDirectory(const std::string& directory) { sharedDirectoryOverride = directory; }

QVVideoCacheProxy::QVVideoCacheProxy(std::string cacheDirectory) : impl_(std::make_unique<Impl>()) {
    impl_->directory = std::move(cacheDirectory);
    impl_->server.Get(kProxyPath, [impl = impl_.get()](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    });
}

QVVideoCacheProxy::~QVVideoCacheProxy() { stop(); }

bool QVVideoCacheProxy::start(NSErrorPtr* error) {
    if (impl_->running) return true;
    std::error_code ec;
    if (!kvCreatePrivateDirectories(impl_->directory, &ec)) {
        NSErrorSet(error, NSError::errorWithDomain("QVVideoCacheProxy", 1, {{NSLocalizedDescriptionKey, std::string("cannot make the cache folder")}}));
        return false;
    }
    // Loopback only: nothing outside this device reaches the proxy.
    const int port = impl_->server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        NSErrorSet(error, NSError::errorWithDomain("QVVideoCacheProxy", 2, {{NSLocalizedDescriptionKey, std::string("cannot listen on 127.0.0.1")}}));
        return false;
    }
    impl_->port = port;
    impl_->running = true;
    impl_->thread = std::thread([impl = impl_.get()] { impl->server.listen_after_bind(); });
    return true;
}

void QVVideoCacheProxy::stop() {
    if (!impl_->running.exchange(false)) return;
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->port = 0;
}

bool QVVideoCacheProxy::isRunning() const { return impl_->running; }

int QVVideoCacheProxy::port() const { return impl_->port; }

std::shared_ptr<NSURL> QVVideoCacheProxy::proxyURL(const std::shared_ptr<NSURL>& origin) const {
    if (!origin || !isRunning() || !isWebAddress(origin->absoluteString())) return nullptr;
    return NSURL::URLWithString("http://127.0.0.1:" + std::to_string(impl_->port) + kProxyPath +
                                "?url=" + percentEncode(origin->absoluteString()));
}

void QVVideoCacheProxy::setMaxCacheLength(uint64_t bytes) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->maxLength = bytes;
    }
    impl_->evict();
}

uint64_t QVVideoCacheProxy::maxCacheLength() const { return impl_->maxCacheLength(); }

uint64_t QVVideoCacheProxy::cachedLength() const {
    std::lock_guard lock(impl_->mutex);
    std::error_code ec;
    uint64_t total = 0;
    for (const auto& e : fs::directory_iterator(impl_->directory, ec))
        if (e.is_regular_file(ec) && e.path().extension() == ".mp4") total += e.file_size(ec);
    return total;
}

bool QVVideoCacheProxy::isCached(const std::string& origin) const {
    std::error_code ec;
    return fs::is_regular_file(impl_->fileFor(origin), ec);
}

const std::string& QVVideoCacheProxy::cacheDirectory() const { return impl_->directory; }

void QVVideoCacheProxy::removeCache(const std::string& origin) {
    impl_->discard(origin);
}

void QVVideoCacheProxy::deleteAllCaches() {
    std::lock_guard lock(impl_->mutex);
    std::error_code ec;
    // Parts too: one a download is writing now is never kept (its rename
    // fails once it is gone), and one a process left behind is gone with it.
    for (const auto& e : fs::directory_iterator(impl_->directory, ec)) {
        const std::string extension = e.path().extension().string();
        if (e.is_regular_file(ec) && (extension == ".mp4" || extension.rfind(".part", 0) == 0))
            fs::remove(e.path(), ec);
    }
    impl_->metas.clear();
    impl_->lastUse.clear();
}
