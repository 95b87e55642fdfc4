#include "Net/KVCurlEngine.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "Foundation/NSString.h"

namespace kvnet {

namespace {

// OpenSSL loads its configuration at its first use and keeps the error state
// it makes meanwhile on that thread. Done here, at start-up on the main
// thread, that state is released by OpenSSL's own clean-up at exit; left to
// a first digest on a pool thread (pool threads outlive that clean-up) it
// would be stranded there.
[[maybe_unused]] const bool kOpenSSLConfigured = OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CONFIG, nullptr) == 1;

}  // namespace

namespace {

// At most this many connections to one host and port at a time; further
// transfers wait for a free one (the platform keeps a similar limit).
constexpr long kMaxConnectionsPerHost = 6;

struct X509Deleter {
    void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;

X509Ptr parseDER(const NSData& der) {
    const unsigned char* p = der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    if (!cert || p != der.data() + der.size()) {
        // Not one certificate. Leave nothing on the thread's OpenSSL error
        // queue, where curl would take it for the failure of the handshake.
        ERR_clear_error();
        return nullptr;
    }
    return cert;
}

std::string toPEM(const std::vector<X509Ptr>& certificates) {
    std::string pem;
    for (const auto& cert : certificates) {
        BIO* bio = BIO_new(BIO_s_mem());
        if (!bio) continue;
        if (PEM_write_bio_X509(bio, cert.get()) == 1) {
            char* data = nullptr;
            long len = BIO_get_mem_data(bio, &data);
            pem.append(data, static_cast<size_t>(len));
        }
        BIO_free(bio);
    }
    return pem;
}

// One set of pinned certificates, parsed once for every transfer that trusts
// it. Engine thread only, except `store`, which OpenSSL reads from the
// verify callback (on the engine thread too, but shared by connections).
struct PinSet {
    X509_STORE* store = nullptr;  // the pins as the only trust anchors
    // A file of the pins in PEM, named to curl as the CA file. curl never
    // decides trust here (verifyAgainstPins does), but the file's name is
    // part of what it compares before reusing a connection or resuming a
    // TLS session, so one made under other anchors is never taken over; and
    // unlike a CA blob, a named file is loaded once into curl's CA cache
    // rather than parsed again for every new connection. It lives in memory
    // (memfd) for the life of the process.
    std::string caFile;
    int fd = -1;
    bool any = false;  // false: no pin parsed, the set trusts nothing

    PinSet() = default;
    PinSet(const PinSet&) = delete;
    PinSet& operator=(const PinSet&) = delete;
    ~PinSet() {
        if (store) X509_STORE_free(store);
        if (fd >= 0) ::close(fd);
    }
};

std::unique_ptr<PinSet> makePinSet(const std::vector<NSData>& certificates) {
    auto set = std::make_unique<PinSet>();
    std::vector<X509Ptr> parsed;
    for (const auto& der : certificates) {
        if (X509Ptr cert = parseDER(der)) parsed.push_back(std::move(cert));
    }
    set->any = !parsed.empty();
    set->store = X509_STORE_new();
    if (!set->store) return set;
    for (const auto& cert : parsed) X509_STORE_add_cert(set->store, cert.get());
    // A pinned certificate is trusted as it stands, root or not.
    X509_STORE_set_flags(set->store, X509_V_FLAG_PARTIAL_CHAIN);
    if (!set->any) return set;
    const std::string pem = toPEM(parsed);
    set->fd = ::memfd_create("kv-pinned-certificates", MFD_CLOEXEC);
    if (set->fd < 0) return set;
    size_t written = 0;
    while (written < pem.size()) {
        ssize_t n = ::write(set->fd, pem.data() + written, pem.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (written == pem.size()) set->caFile = "/proc/self/fd/" + std::to_string(set->fd);
    return set;
}

// The key of a set of pins: their DER bytes, each with its length.
std::string pinKey(const std::vector<NSData>& certificates) {
    std::string key;
    for (const auto& der : certificates) {
        key += std::to_string(der.size());
        key += ':';
        key.append(reinterpret_cast<const char*>(der.data()), der.size());
    }
    return key;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

// What the per-host connection limit counts a URL under: its scheme and
// authority ("https://api.example:8443"), lowercased. Two spellings of one
// host and port (a default port written out) count apart; curl's own limit
// still holds for them together.
std::string hostKeyOf(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    size_t end = url.find_first_of("/?#", scheme + 3);
    if (end == std::string_view::npos) end = url.size();
    std::string key(url.substr(0, end));
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

thread_local bool t_onEngineThread = false;

}  // namespace

struct Transfer {
    uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    TransferRequest request;
    PinSet* pins = nullptr;                          // owned by the engine; nullptr: the system store
    std::string host;                                // scheme, host and port: what the per-host connection limit counts
    std::chrono::steady_clock::time_point queuedAt;  // the time-out counts from here, waiting included
    TransferResult result;
    CurlEngine::Progress progress;
    CurlEngine::Received received;
    CurlEngine::Done done;
    int64_t lastSent = -1;
    std::shared_ptr<NSInputStream> reader;  // the copy of request.bodyStream being sent
    int64_t streamLength = -1;              // bytes the body stream sends; -1: chunked, up to its end
    int64_t streamSent = 0;
    std::chrono::steady_clock::time_point deadline;
    // Paused by the caller: since when, and how long all earlier pauses
    // lasted (none of it counts toward the time-out).
    std::optional<std::chrono::steady_clock::time_point> pausedSince;
    std::chrono::milliseconds pausedTotal{0};
    // Why a callback stopped the transfer (curl only sees a write error).
    CURLcode abortedWith = CURLE_OK;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (reader) reader->close();
        if (easy) curl_easy_cleanup(easy);  // normally handed back to the engine's pool first
        if (headers) curl_slist_free_all(headers);
    }
};

namespace {

// Whether a Transfer-Encoding value names a coding curl cannot undo.
bool hasUnknownCoding(const std::string& value) {
    size_t pos = 0;
    while (pos <= value.size()) {
        size_t comma = value.find(',', pos);
        if (comma == std::string::npos) comma = value.size();
        std::string coding = NSStringLowercase(trim(std::string_view(value).substr(pos, comma - pos)));
        if (auto semicolon = coding.find(';'); semicolon != std::string::npos)
            coding = trim(coding.substr(0, semicolon));
        if (!coding.empty() && coding != "chunked" && coding != "gzip" && coding != "x-gzip" && coding != "deflate" &&
            coding != "identity") {
            return true;
        }
        pos = comma + 1;
    }
    return false;
}

// curl refuses a body whose transfer coding it does not know (bad content
// encoding) even when the bytes are there to read; browsers take them as
// they come. Such a body is handed over undecoded when nothing else needs
// decoding (no Content-Encoding): chunked framing is still read (curl does
// that apart). With a Content-Encoding as well, curl's refusal stands.
bool readsUndecoded(const std::vector<std::pair<std::string, std::string>>& headers) {
    bool unknown = false;
    for (const auto& [name, value] : headers) {
        if (strcasecmp(name.c_str(), "Content-Encoding") == 0 && strcasecmp(value.c_str(), "identity") != 0 &&
            !value.empty()) {
            return false;
        }
        if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0 && hasUnknownCoding(value)) unknown = true;
    }
    return unknown;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    std::string_view line(data, n);
    if (line.starts_with("HTTP/")) {
        // A new response (an interim 1xx, or the final one): start over.
        t->result.headers.clear();
        size_t sp = line.find(' ');
        t->result.httpVersion = trim(line.substr(0, sp));
        t->result.statusCode =
            sp == std::string_view::npos ? 0 : std::atol(std::string(line.substr(sp + 1, 3)).c_str());
        return n;
    }
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {  // folded continuation
        if (!t->result.headers.empty()) {
            std::string& value = t->result.headers.back().second;
            value += ' ';
            value += trim(line);
        }
        return n;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        // The blank line ending the block: the body comes next.
        if (t->easy && readsUndecoded(t->result.headers)) curl_easy_setopt(t->easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        return n;
    }
    t->result.headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    return n;
}

// curl checks its own time-out only between socket reads, and one read of a
// compressed body can inflate into gigabytes of writes; so the deadline and
// the size limit are both checked here, on decoded bytes.
bool pastDeadline(Transfer* t) {
    if (t->pausedSince) return false;  // curl still reports progress while paused
    if (std::chrono::steady_clock::now() < t->deadline) return false;
    t->abortedWith = CURLE_OPERATION_TIMEDOUT;
    return true;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    // Held by the caller: curl forgets a pause made before the transfer
    // began (it resets its state when it starts), so the first bytes pause
    // it again; they come back here once it is unpaused.
    if (t->pausedSince) return CURL_WRITEFUNC_PAUSE;
    size_t n = size * count;
    const int64_t max = t->request.maxBodyBytes;
    if (max > 0 && static_cast<int64_t>(t->result.body.size() + n) > max) {
        t->abortedWith = CURLE_FILESIZE_EXCEEDED;
        return CURL_WRITEFUNC_ERROR;
    }
    if (pastDeadline(t)) return CURL_WRITEFUNC_ERROR;
    t->result.body.insert(t->result.body.end(), data, data + n);
    if (t->received) t->received(static_cast<int64_t>(t->result.body.size()));
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow) {
    auto* t = static_cast<Transfer*>(user);
    if (pastDeadline(t)) return 1;
    if (t->progress && ulnow > 0 && ulnow != t->lastSent) {
        t->lastSent = ulnow;
        t->progress(ulnow, ultotal);
    }
    return 0;
}

// The body stream's copy for one try of the transfer, opened; false (and
// the reason in the result) when there is none to read.
bool openBodyStream(Transfer* t) {
    const auto& source = t->request.bodyStream;
    std::shared_ptr<NSInputStream> reader = source->copyUnopened();
    if (!reader) {
        if (source->streamStatus() != NSStreamStatusNotOpen) {
            t->result.curlCode = CURLE_SEND_FAIL_REWIND;
            t->result.curlMessage = "the request's body stream has been read already";
            return false;
        }
        reader = source;
    }
    reader->open();
    if (reader->streamStatus() != NSStreamStatusOpen) {
        t->result.curlCode = CURLE_READ_ERROR;
        t->result.bodyStreamError = reader->streamError();
        t->result.curlMessage = t->result.bodyStreamError ? t->result.bodyStreamError->localizedDescription()
                                                          : "the request's body stream cannot be opened";
        reader->close();
        return false;
    }
    if (t->reader) t->reader->close();
    t->reader = std::move(reader);
    t->streamSent = 0;
    t->streamLength = t->request.bodyStreamLength >= 0 ? t->request.bodyStreamLength : t->reader->knownLength();
    return true;
}

// curl asks for the next piece of the body: read straight into its buffer,
// never more than the length it was told, and a stream that ends short of
// that length fails the transfer rather than leaving the server waiting.
size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->pausedSince) return CURL_READFUNC_PAUSE;  // as onBody
    if (pastDeadline(t)) return CURL_READFUNC_ABORT;
    size_t room = size * count;
    if (t->streamLength >= 0) {
        if (t->streamSent >= t->streamLength) return 0;
        room = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(room), t->streamLength - t->streamSent));
    }
    const long n = t->reader->read(reinterpret_cast<uint8_t*>(buffer), room);
    if (n < 0 || (n == 0 && t->streamLength >= 0)) {
        t->abortedWith = CURLE_READ_ERROR;
        t->result.bodyStreamError =
            n < 0 ? t->reader->streamError()
                  : NSError::errorWithDomain(
                        NSPOSIXErrorDomain, EIO,
                        {{NSLocalizedDescriptionKey, "the body stream ended after " + std::to_string(t->streamSent) +
                                                         " of " + std::to_string(t->streamLength) + " bytes"}});
        return CURL_READFUNC_ABORT;
    }
    t->streamSent += n;
    return static_cast<size_t>(n);
}

// curl sends the body again from its start (a kept-alive connection that
// turned out closed): a fresh copy of the stream, when it can make one.
int onSeek(void* user, curl_off_t offset, int origin) {
    auto* t = static_cast<Transfer*>(user);
    if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    if (t->streamSent == 0) return CURL_SEEKFUNC_OK;
    if (!t->request.bodyStream->copyUnopened()) return CURL_SEEKFUNC_CANTSEEK;
    if (openBodyStream(t)) return CURL_SEEKFUNC_OK;
    t->abortedWith = CURLE_READ_ERROR;
    return CURL_SEEKFUNC_FAIL;
}

// Verifies the server's chain with the pinned certificates as the only trust
// anchors. It replaces the chain check of the connection as a whole, so no
// store that curl sets up (system bundle, CA cache) takes part. A pinned
// certificate is trusted as it stands, root or not. The host name is checked
// afterwards by curl (CURLOPT_SSL_VERIFYHOST).
int verifyAgainstPins(X509_STORE_CTX* peer, void* user) {
    auto* pins = static_cast<PinSet*>(user);
    X509_STORE_CTX* own = X509_STORE_CTX_new();
    int ok = 0;
    int error = X509_V_ERR_UNSPECIFIED;
    if (pins->store && own &&
        X509_STORE_CTX_init(own, pins->store, X509_STORE_CTX_get0_cert(peer), X509_STORE_CTX_get0_untrusted(peer)) ==
            1) {
        X509_STORE_CTX_set_purpose(own, X509_PURPOSE_SSL_SERVER);
        ok = X509_verify_cert(own) == 1 ? 1 : 0;
        error = X509_STORE_CTX_get_error(own);
    }
    X509_STORE_CTX_free(own);
    X509_STORE_CTX_set_error(peer, ok ? X509_V_OK : error);
    return ok;
}

// The pin set outlives every connection (the engine keeps it), so a context
// may keep pointing at it.
CURLcode onSSLContext(CURL*, void* sslctx, void* user) {
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslctx), verifyAgainstPins, user);
    return CURLE_OK;
}

}  // namespace

struct CurlEngine::Impl {
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::function<void()>> commands;
    std::atomic<bool> commandsQueued{false};  // a look at `commands` without the lock
    std::atomic<bool> stopping{false};
    std::atomic<uint64_t> nextId{1};
    std::map<uint64_t, std::shared_ptr<Transfer>> transfers;  // engine thread only

    // Transfers beyond a host's connections wait here, in order, rather than
    // in curl's own queue: curl lets one waiting transfer try again per
    // transfer that ends, and one that a newer transfer beats to the freed
    // connection goes back to waiting; after the last end nothing lets it
    // try again until its time-out. Engine thread only.
    struct HostLoad {
        int running = 0;  // transfers handed to curl
        std::deque<std::shared_ptr<Transfer>> waiting;
    };
    std::map<std::string, HostLoad> hosts;

    // TLS sessions and resolved names kept between transfers, one pool per
    // trust configuration (the system store, or one exact set of pins): a
    // session made under some anchors is never resumed by a transfer that
    // trusts others, since resumption skips the chain check. Engine thread
    // only, so the shares need no lock callbacks.
    struct ShareDeleter {
        void operator()(CURLSH* s) const { curl_share_cleanup(s); }
    };
    std::map<std::string, std::unique_ptr<CURLSH, ShareDeleter>> shares;

    // Pin sets by pinKey, kept for the life of the engine: an app has one
    // or two. Engine thread only.
    std::map<std::string, std::unique_ptr<PinSet>> pinSets;
    PinSet* pinSetFor(const std::vector<NSData>& certificates) {
        std::string key = pinKey(certificates);
        auto it = pinSets.find(key);
        if (it == pinSets.end()) it = pinSets.emplace(std::move(key), makePinSet(certificates)).first;
        return it->second.get();
    }

    // Easy handles of finished transfers, reset and ready for the next:
    // making one allocates its buffers and state anew. Engine thread only.
    static constexpr size_t kPooledHandles = 32;
    std::vector<CURL*> freeHandles;
    CURL* takeHandle() {
        if (freeHandles.empty()) return curl_easy_init();
        CURL* e = freeHandles.back();
        freeHandles.pop_back();
        return e;
    }
    void giveBack(Transfer& t) {
        if (!t.easy) return;
        curl_multi_remove_handle(multi, t.easy);
        if (freeHandles.size() < kPooledHandles) {
            curl_easy_reset(t.easy);
            freeHandles.push_back(t.easy);
        } else {
            curl_easy_cleanup(t.easy);
        }
        t.easy = nullptr;
    }

    CURLSH* shareFor(const std::string& trustKey) {
        auto it = shares.find(trustKey);
        if (it != shares.end()) return it->second.get();
        CURLSH* s = curl_share_init();
        if (!s) return nullptr;
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(s, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        shares.emplace(trustKey, std::unique_ptr<CURLSH, ShareDeleter>(s));
        return s;
    }

    void enqueue(std::function<void()> command) {
        {
            std::lock_guard lock(mutex);
            commands.push_back(std::move(command));
            commandsQueued.store(true, std::memory_order_release);
        }
        // On the engine thread the loop looks at its commands before it
        // waits again: waking it would only cost a write and a read.
        if (!t_onEngineThread) curl_multi_wakeup(multi);
    }

    // Spins for at most kCommandGrace, until a command is queued.
    static constexpr auto kCommandGrace = std::chrono::microseconds(150);
    void awaitCommandsBriefly() {
        const auto until = std::chrono::steady_clock::now() + kCommandGrace;
        while (!commandsQueued.load(std::memory_order_acquire) && !stopping.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
    }

    bool hasCommands() {
        std::lock_guard lock(mutex);
        return !commands.empty();
    }

    static constexpr int kIdleWaitMs = 24 * 3600 * 1000;

    void run() {
        // A peer that hangs up mid-write must fail the transfer, not raise
        // SIGPIPE in the process (curl's resolver threads inherit the mask).
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        pthread_setname_np(pthread_self(), "kv-curl-engine");  // for profiles and debuggers
        t_onEngineThread = true;
        while (!stopping.load()) {
            std::vector<std::function<void()>> pending;
            {
                std::lock_guard lock(mutex);
                pending.swap(commands);
                commandsQueued.store(false, std::memory_order_relaxed);
            }
            for (auto& command : pending) command();
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            bool finishedAny = false;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg != CURLMSG_DONE) continue;
                finishedAny = true;
                Transfer* raw = nullptr;
                curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&raw));
                CURLcode code = msg->data.result;
                finish(raw->id, code);
            }
            // The last transfer has just been handed to its completion: the
            // caller often starts the next one as soon as it hears back.
            // Looking for it a moment before going to sleep saves the
            // wake-up, which costs more than the look (tens of microseconds
            // for a sleeping thread on a virtual machine).
            if (finishedAny && transfers.empty()) awaitCommandsBriefly();
            // Commands the engine thread gave itself meanwhile (a transfer
            // started from a completion) run at once, without waiting.
            // Otherwise it sleeps until a socket, one of curl's own timers (a
            // transfer's time-out, a retry), a command or the stop wakes it:
            // curl shortens the wait to its next timer itself, so an idle
            // engine does not wake at all.
            if (!hasCommands()) curl_multi_poll(multi, nullptr, 0, kIdleWaitMs, nullptr);
        }
    }

    // Hands a transfer to curl, or queues it behind its host's running ones.
    void begin(std::shared_ptr<Transfer> t) {
        t->host = hostKeyOf(t->request.url);
        const std::string host = t->host;
        HostLoad& load = hosts[host];
        if (load.running >= kMaxConnectionsPerHost) {
            load.waiting.push_back(std::move(t));
            return;
        }
        launch(std::move(t));
        forgetIfIdle(host);
    }

    // One of the host's transfers has left curl: those waiting take its
    // place. Looked up again after every launch: a transfer that fails at
    // once ends (and releases) inside it.
    void release(std::string host) {
        auto it = hosts.find(host);
        if (it == hosts.end()) return;
        --it->second.running;
        while ((it = hosts.find(host)) != hosts.end() && !it->second.waiting.empty() &&
               it->second.running < kMaxConnectionsPerHost) {
            std::shared_ptr<Transfer> next = std::move(it->second.waiting.front());
            it->second.waiting.pop_front();
            launch(std::move(next));
        }
        forgetIfIdle(host);
    }

    void forgetIfIdle(const std::string& host) {
        auto it = hosts.find(host);
        if (it != hosts.end() && it->second.running == 0 && it->second.waiting.empty()) hosts.erase(it);
    }

    void launch(std::shared_ptr<Transfer> t) {
        const bool hasBody = t->request.method != "GET" && t->request.method != "HEAD";
        if (hasBody && t->request.bodyStream && !openBodyStream(t.get())) {
            // Nothing is sent without its body: a file that has gone since
            // the request was made fails here.
            t->done(std::move(t->result));
            return;
        }
        CURL* e = takeHandle();
        if (!e) {
            TransferResult result;
            result.curlCode = CURLE_FAILED_INIT;
            result.curlMessage = "could not create a transfer";
            t->done(std::move(result));
            return;
        }
        t->easy = e;
        const TransferRequest& r = t->request;
        curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
        curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);  // sessions follow redirects themselves
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        // The time a transfer waited for its host counts, as it did in curl's
        // own queue: the time-out is the whole transfer's.
        t->deadline = t->queuedAt + std::chrono::milliseconds(r.timeoutMs > 0 ? r.timeoutMs : 1);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(t->deadline - std::chrono::steady_clock::now());
        long timeout = std::max<long>(1, static_cast<long>(left.count()));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeout);
        if (r.maxBodyBytes > 0) {
            // Refuses a declared length at once; bodies of unknown or
            // compressed length are counted as they are decoded (onBody).
            curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(r.maxBodyBytes));
        }
        if (r.decodeContent) curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");

        for (const auto& line : r.headerLines) t->headers = curl_slist_append(t->headers, line.c_str());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

        if (r.method == "GET") {
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
        } else if (r.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (t->reader) {
            curl_easy_setopt(e, CURLOPT_POST, 1L);
            curl_easy_setopt(e, CURLOPT_READFUNCTION, onRead);
            curl_easy_setopt(e, CURLOPT_READDATA, t.get());
            curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, onSeek);
            curl_easy_setopt(e, CURLOPT_SEEKDATA, t.get());
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->streamLength));
            if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        } else {
            if (r.method == "POST" || r.body) {
                curl_easy_setopt(e, CURLOPT_POST, 1L);
                static const uint8_t kEmpty = 0;
                const uint8_t* data = r.body && !r.body->empty() ? r.body->data() : &kEmpty;
                curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body ? r.body->size() : 0));
                curl_easy_setopt(e, CURLOPT_POSTFIELDS, data);
            }
            if (r.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
        }

        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        std::string trustKey = "S";
        if (r.pinnedCertificates) {
            // The pins decide trust (onSSLContext); the system store is left
            // out. See PinSet for why they are also the CA file.
            t->pins = pinSetFor(*r.pinnedCertificates);
            curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(e, CURLOPT_CAINFO, t->pins->caFile.empty() ? nullptr : t->pins->caFile.c_str());
            curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, onSSLContext);
            curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, t->pins);
            // "S" (system store) and "P<file>" (pins) never collide; pins
            // that parse to no certificate at all share one pool that trusts
            // nothing.
            trustKey = "P" + t->pins->caFile;
        }
        if (CURLSH* share = shareFor(trustKey)) curl_easy_setopt(e, CURLOPT_SHARE, share);

        CURLMcode added = curl_multi_add_handle(multi, e);
        uint64_t id = t->id;
        ++hosts[t->host].running;
        transfers.emplace(id, std::move(t));
        if (added != CURLM_OK) finish(id, CURLE_FAILED_INIT);
    }

    void finish(uint64_t id, CURLcode code) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        std::shared_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        giveBack(*t);
        // The next transfer waiting for this host starts before this one's
        // completion runs, so one the completion starts queues behind it.
        release(t->host);
        TransferResult result = std::move(t->result);
        if (code != CURLE_OK && t->abortedWith != CURLE_OK) {
            code = t->abortedWith;
            if (code == CURLE_FILESIZE_EXCEEDED) {
                std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "response body over the limit of %lld bytes",
                              static_cast<long long>(t->request.maxBodyBytes));
            } else if (code == CURLE_READ_ERROR) {
                const std::string why = result.bodyStreamError ? result.bodyStreamError->localizedDescription()
                                                               : std::string("the body stream failed");
                std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "%s", why.c_str());
            } else {
                std::snprintf(t->errorBuffer, sizeof t->errorBuffer, "time-out while receiving the body");
            }
        }
        if (code != CURLE_OK) result.body = NSData();  // a failed transfer's partial body is of no use
        result.curlCode = code;
        if (code != CURLE_OK) {
            result.curlMessage = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
            result.trustFailure = code == CURLE_PEER_FAILED_VERIFICATION;
        }
        Done done = std::move(t->done);
        t.reset();
        done(std::move(result));
    }

    void pause(uint64_t id, bool paused) {
        auto it = transfers.find(id);
        if (it == transfers.end()) return;
        Transfer& t = *it->second;
        if (paused == t.pausedSince.has_value()) return;
        const auto now = std::chrono::steady_clock::now();
        if (paused) {
            t.pausedSince = now;
            // curl counts its time-out in wall time, paused or not: it has
            // none while the transfer waits.
            curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, 0L);
            curl_easy_pause(t.easy, CURLPAUSE_ALL);
            return;
        }
        const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(now - *t.pausedSince);
        t.pausedSince.reset();
        t.pausedTotal += held;
        t.deadline += held;
        const long timeout = (t.request.timeoutMs > 0 ? t.request.timeoutMs : 1) + t.pausedTotal.count();
        curl_easy_setopt(t.easy, CURLOPT_TIMEOUT_MS, timeout);
        // Data curl held back meanwhile may reach onBody before this returns.
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }

    void drop(uint64_t id) {
        auto it = transfers.find(id);
        if (it == transfers.end()) {
            for (auto& [host, load] : hosts) {
                if (std::erase_if(load.waiting, [id](const auto& t) { return t->id == id; }) > 0) return;
            }
            return;
        }
        std::shared_ptr<Transfer> t = std::move(it->second);
        transfers.erase(it);
        giveBack(*t);
        release(t->host);
    }
};

CurlEngine& CurlEngine::shared() {
    static CurlEngine engine;
    return engine;
}

CurlEngine::CurlEngine() : impl_(std::make_unique<Impl>()) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    impl_->multi = curl_multi_init();
    curl_multi_setopt(impl_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

CurlEngine::~CurlEngine() {
    impl_->stopping = true;
    curl_multi_wakeup(impl_->multi);
    impl_->thread.join();
    for (auto& [id, t] : impl_->transfers) curl_multi_remove_handle(impl_->multi, t->easy);
    impl_->transfers.clear();
    impl_->hosts.clear();
    impl_->commands.clear();
    for (CURL* e : impl_->freeHandles) curl_easy_cleanup(e);
    impl_->freeHandles.clear();
    curl_multi_cleanup(impl_->multi);
    impl_->shares.clear();  // after every easy handle that used them
}

uint64_t CurlEngine::start(TransferRequest request, Progress progress, Received received, Done done) {
    auto t = std::make_shared<Transfer>();
    t->id = impl_->nextId.fetch_add(1);
    t->request = std::move(request);
    t->progress = std::move(progress);
    t->received = std::move(received);
    t->done = std::move(done);
    t->queuedAt = std::chrono::steady_clock::now();
    uint64_t id = t->id;
    if (t_onEngineThread) {
        // Already on the engine thread (a session starting a load or a
        // redirect): no need to go round the command queue and a wake-up.
        impl_->begin(std::move(t));
    } else {
        impl_->enqueue([impl = impl_.get(), t = std::move(t)]() mutable { impl->begin(std::move(t)); });
    }
    return id;
}

void CurlEngine::cancel(uint64_t id) {
    impl_->enqueue([impl = impl_.get(), id] { impl->drop(id); });
}

void CurlEngine::setPaused(uint64_t id, bool paused) {
    if (t_onEngineThread) {
        impl_->pause(id, paused);
        return;
    }
    impl_->enqueue([impl = impl_.get(), id, paused] { impl->pause(id, paused); });
}

void CurlEngine::post(std::function<void()> block) {
    impl_->enqueue(std::move(block));
}

bool CurlEngine::onEngineThread() {
    return t_onEngineThread;
}

}  // namespace kvnet
