#include "LocalServer/KVLocalServerConnections.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kWakeTag = 1ull << 62;
constexpr uint64_t kListenerTag = 1ull << 61;

// Writing to a client that has hung up must fail the write, not raise
// SIGPIPE; the threads made here block it.
void blockBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

int msUntil(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// What the head of a request says about its body.
struct Head {
    size_t end = 0;  // offset just past the empty line that ends it
    bool chunked = false;
    std::optional<uint64_t> contentLength;
    bool expectsContinue = false;
    size_t expectLine = 0, expectLineEnd = 0;  // the Expect field's line, newline included
};

enum class Parse { Incomplete, Complete, Bad };

// Finds the end of the head (an empty line, CRLF or LF) and reads the
// fields that frame the body. `scanned` keeps how far an earlier call got.
Parse parseHead(const std::string& in, size_t& scanned, Head& head) {
    size_t lineStart = scanned;
    for (;;) {
        const size_t newline = in.find('\n', lineStart);
        if (newline == std::string::npos) {
            scanned = lineStart;
            return Parse::Incomplete;
        }
        std::string_view line(in.data() + lineStart, newline - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() && lineStart > 0) {
            head.end = newline + 1;
            break;
        }
        lineStart = newline + 1;
    }
    // The fields, between the request line and the empty one.
    size_t lineStart2 = in.find('\n') + 1;
    while (lineStart2 < head.end) {
        const size_t newline = in.find('\n', lineStart2);
        std::string_view line(in.data() + lineStart2, newline - lineStart2);
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = trimmed(line.substr(0, colon));
            const std::string_view value = trimmed(line.substr(colon + 1));
            if (equalsIgnoringCase(name, "Content-Length")) {
                uint64_t length = 0;
                if (value.empty() || value.size() > 18) return Parse::Bad;
                for (char ch : value) {
                    if (ch < '0' || ch > '9') return Parse::Bad;
                    length = length * 10 + static_cast<uint64_t>(ch - '0');
                }
                if (head.contentLength && *head.contentLength != length) return Parse::Bad;
                head.contentLength = length;
            } else if (equalsIgnoringCase(name, "Transfer-Encoding")) {
                // "chunked" must come last; anything else has no length we know.
                if (value.size() < 7 || !equalsIgnoringCase(value.substr(value.size() - 7), "chunked")) return Parse::Bad;
                head.chunked = true;
            } else if (equalsIgnoringCase(name, "Expect") && equalsIgnoringCase(value, "100-continue")) {
                head.expectsContinue = true;
                head.expectLine = lineStart2;
                head.expectLineEnd = newline + 1;
            }
        }
        lineStart2 = newline + 1;
    }
    if (head.chunked && head.contentLength) return Parse::Bad;  // two framings: a smuggling attempt
    return Parse::Complete;
}

// The end of a chunked body that starts at `from`, once all of it is there.
Parse chunkedEnd(const std::string& in, size_t from, size_t& end) {
    size_t at = from;
    for (;;) {
        const size_t newline = in.find('\n', at);
        if (newline == std::string::npos) return in.size() - at > 1024 ? Parse::Bad : Parse::Incomplete;
        uint64_t size = 0;
        size_t digits = 0;
        for (size_t i = at; i < newline; ++i, ++digits) {
            const char ch = in[i];
            int value;
            if (ch >= '0' && ch <= '9') value = ch - '0';
            else if (ch >= 'a' && ch <= 'f') value = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F') value = ch - 'A' + 10;
            else break;  // an extension (";…") or the CR
            if (digits >= 15) return Parse::Bad;
            size = size * 16 + static_cast<uint64_t>(value);
        }
        if (digits == 0) return Parse::Bad;
        at = newline + 1;
        if (size == 0) {
            // Trailer fields up to an empty line.
            for (;;) {
                const size_t lineEnd = in.find('\n', at);
                if (lineEnd == std::string::npos) return Parse::Incomplete;
                const bool empty = lineEnd == at || (lineEnd == at + 1 && in[at] == '\r');
                at = lineEnd + 1;
                if (empty) {
                    end = at;
                    return Parse::Complete;
                }
            }
        }
        // The data, then its CRLF.
        if (in.size() < at + size + 2) return Parse::Incomplete;
        at += size;
        if (in[at] == '\r') ++at;
        if (in[at] != '\n') return Parse::Bad;
        ++at;
    }
}

}  // namespace

struct KVServerConnections::Connection {
    enum class Phase { Handshake, Idle, Head, Body, Busy };

    int fd = -1;
    size_t endpoint = 0;
    SSL* ssl = nullptr;
    Phase phase = Phase::Head;
    Clock::time_point deadline;
    unsigned long long since = 0;  // when it began to wait, in accept order (eviction)
    bool wantsWrite = false;       // the TLS handshake waits to write
    bool peerClosed = false;

    std::string in;        // received, not yet handed on
    size_t scanned = 0;    // how far the head has been searched
    Head head;
    bool continued = false;
    std::string request;   // the complete request a worker answers (only its head when streaming)
    bool streaming = false;  // the worker reads the body from `in` and then the socket
    size_t served = 0;
    bool keepOpen = false;

    std::string remoteIp, localIp;
    int remotePort = 0, localPort = 0;

    bool waiting() const { return phase != Phase::Busy; }
};

namespace {

using Connection = KVServerConnections::Connection;

// Waits until the socket is ready for `events` or the deadline passes.
bool waitReady(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, msUntil(deadline));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && !(p.revents & (POLLERR | POLLNVAL)) && (p.revents & (events | POLLHUP));
    }
}

// One complete request for the request reader, and the socket (or its TLS
// session) for the answer. Writes wait for a slow reader up to the write
// time-out, then fail.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(Connection& c, int writeTimeoutMs) : c_(c), writeTimeoutMs_(writeTimeoutMs) {}

    bool is_readable() const override { return pos_ < c_.request.size(); }
    bool is_writable() const override {
        return waitReady(c_.fd, POLLOUT, Clock::now() + std::chrono::milliseconds(writeTimeoutMs_));
    }
    ssize_t read(char* ptr, size_t size) override {
        if (pos_ < c_.request.size() || !c_.streaming) {
            const size_t n = std::min(size, c_.request.size() - pos_);
            std::memcpy(ptr, c_.request.data() + pos_, n);
            pos_ += n;
            return static_cast<ssize_t>(n);
        }
        // A streamed body: what arrived with the head, then the socket.
        if (inPos_ < c_.in.size()) {
            const size_t n = std::min(size, c_.in.size() - inPos_);
            std::memcpy(ptr, c_.in.data() + inPos_, n);
            inPos_ += n;
            if (inPos_ == c_.in.size()) {
                c_.in.clear();
                inPos_ = 0;
            }
            return static_cast<ssize_t>(n);
        }
        return readSocket(ptr, std::min<size_t>(size, INT_MAX));
    }
    ssize_t write(const char* ptr, size_t size) override {
        const auto deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
        size_t done = 0;
        while (done < size) {
            const size_t chunk = std::min<size_t>(size - done, INT_MAX);
            if (c_.ssl) {
                const int n = SSL_write(c_.ssl, ptr + done, static_cast<int>(chunk));
                if (n > 0) {
                    done += static_cast<size_t>(n);
                    continue;
                }
                const int error = SSL_get_error(c_.ssl, n);
                const short events = error == SSL_ERROR_WANT_WRITE ? POLLOUT : error == SSL_ERROR_WANT_READ ? POLLIN : 0;
                if (!events || !waitReady(c_.fd, events, deadline)) return -1;
                continue;
            }
            const ssize_t n = ::send(c_.fd, ptr + done, chunk, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(c_.fd, POLLOUT, deadline)) continue;
            return -1;
        }
        return static_cast<ssize_t>(done);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.remoteIp;
        port = c_.remotePort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = c_.localIp;
        port = c_.localPort;
    }
    socket_t socket() const override { return c_.fd; }

private:
    Connection& c_;
    int writeTimeoutMs_;
    size_t pos_ = 0;
    size_t inPos_ = 0;

    // Waits for body bytes up to the body's deadline; -1 when none come.
    ssize_t readSocket(char* ptr, size_t size) {
        for (;;) {
            if (c_.ssl) {
                const int n = SSL_read(c_.ssl, ptr, static_cast<int>(size));
                if (n > 0) return n;
                const int error = SSL_get_error(c_.ssl, n);
                const short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
                if (!events || !waitReady(c_.fd, events, c_.deadline)) return -1;
                continue;
            }
            const ssize_t n = ::recv(c_.fd, ptr, size, 0);
            if (n > 0) return n;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitReady(c_.fd, POLLIN, c_.deadline)) continue;
            return -1;
        }
    }
};

void addressOf(const sockaddr_in& address, std::string& ip, int& port) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(address.sin_port);
}

}  // namespace

KVServerConnections::KVServerConnections(KVConnectionLimits limits, size_t workers)
    : limits_(limits), maxWorkers_(std::max<size_t>(workers, 1)) {}

KVServerConnections::~KVServerConnections() { stop(); }

void KVServerConnections::start(std::vector<Endpoint> endpoints) {
    endpoints_ = std::move(endpoints);
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = kWakeTag;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    for (size_t i = 0; i < endpoints_.size(); ++i) {
        event.data.u64 = kListenerTag | i;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, endpoints_[i].socket, &event);
    }
    thread_ = std::thread([this] { loop(); });
}

void KVServerConnections::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake();
    work_.notify_all();
    thread_.join();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    // What the workers had: their sockets are shut down already.
    for (auto& [fd, c] : connections_) {
        if (c->ssl) SSL_free(c->ssl);
        ::close(fd);
    }
    connections_.clear();
    jobs_.clear();
    done_.clear();
    for (auto& e : endpoints_) ::close(e.socket);
    endpoints_.clear();
    ::close(epoll_);
    ::close(wake_);
    epoll_ = wake_ = -1;
}

void KVServerConnections::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_, &one, sizeof one);
}

void KVServerConnections::loop() {
    blockBrokenPipes();
    epoll_event events[256];
    for (;;) {
        // Sleep until the nearest deadline of a waiting connection.
        int timeout = -1;
        if (waiting_ > 0) {
            auto nearest = Clock::time_point::max();
            for (const auto& [fd, c] : connections_)
                if (c->waiting()) nearest = std::min(nearest, c->deadline);
            timeout = std::min(msUntil(nearest), INT_MAX - 1) + 1;
        }
        const int n = ::epoll_wait(epoll_, events, 256, timeout);
        if (n < 0 && errno != EINTR) break;
        for (int i = 0; i < n; ++i) {
            const uint64_t tag = events[i].data.u64;
            if (tag == kWakeTag) {
                uint64_t count;
                [[maybe_unused]] ssize_t r = ::read(wake_, &count, sizeof count);
                takeBackFinished();
            } else if (tag & kListenerTag) {
                accept(static_cast<size_t>(tag & ~kListenerTag));
            } else if (auto it = connections_.find(static_cast<int>(tag)); it != connections_.end()) {
                onReadable(*it->second);
            }
        }
        {
            std::lock_guard lock(mutex_);
            stopping_ = stopRequested_;
        }
        if (stopping_) break;
        closeExpired();
    }
    // Stopping: nothing more is accepted, waiting connections close, and the
    // answers being written fail at once (stop() frees their connections).
    for (auto& e : endpoints_) ::epoll_ctl(epoll_, EPOLL_CTL_DEL, e.socket, nullptr);
    std::vector<Connection*> all;
    for (auto& [fd, c] : connections_) all.push_back(c.get());
    for (Connection* c : all) {
        if (c->waiting()) closeConnection(*c);
        else ::shutdown(c->fd, SHUT_RDWR);
    }
}

void KVServerConnections::accept(size_t endpoint) {
    const Endpoint& e = endpoints_[endpoint];
    for (;;) {
        sockaddr_in remote{};
        socklen_t length = sizeof remote;
        const int fd = ::accept4(e.socket, reinterpret_cast<sockaddr*>(&remote), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // none left, or out of descriptors: the rest wait in the backlog
        }
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // headers and body go out in separate writes
        if (waiting_ >= limits_.maxWaitingConnections) evictOldestWaiting();
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        c->endpoint = endpoint;
        addressOf(remote, c->remoteIp, c->remotePort);
        sockaddr_in local{};
        length = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) addressOf(local, c->localIp, c->localPort);
        if (e.tls) {
            c->ssl = SSL_new(e.tls);
            if (!c->ssl) {
                ::close(fd);
                continue;
            }
            SSL_set_fd(c->ssl, fd);
            SSL_set_accept_state(c->ssl);
            c->phase = Connection::Phase::Handshake;
        }
        c->deadline = Clock::now() + std::chrono::milliseconds(limits_.headerTimeoutMs);
        c->since = ++order_;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = static_cast<uint64_t>(fd);
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        ++waiting_;
        connections_[fd] = std::move(c);
    }
}

void KVServerConnections::onReadable(Connection& c) {
    if (!c.waiting()) return;
    if (c.phase == Connection::Phase::Handshake) {
        const int r = SSL_do_handshake(c.ssl);
        bool wantsWrite = false;
        if (r != 1) {
            const int error = SSL_get_error(c.ssl, r);
            if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
                closeConnection(c);
                return;
            }
            wantsWrite = error == SSL_ERROR_WANT_WRITE;
        }
        if (wantsWrite != c.wantsWrite) {
            c.wantsWrite = wantsWrite;
            epoll_event event{};
            event.events = EPOLLIN | EPOLLRDHUP | (wantsWrite ? EPOLLOUT : 0);
            event.data.u64 = static_cast<uint64_t>(c.fd);
            ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &event);
        }
        if (r != 1) return;
        c.phase = Connection::Phase::Head;  // the head's deadline still counts from the connection's start
    }
    // Where a request's body may be streamed, reading stops at the end of
    // its head: the body is left in the socket for the worker to read.
    const bool mayStream = static_cast<bool>(endpoints_[c.endpoint].streamsBody);
    for (;;) {
        const bool headDone = readSome(c, mayStream);
        if (!advance(c)) return;
        // A head complete with its body still to come: go on reading it.
        if (!headDone || !c.waiting() || c.phase != Connection::Phase::Body) break;
    }
    // A client that hung up between requests has nothing more to say.
    if (c.waiting() && c.peerClosed) closeConnection(c);
}

// Reads what the socket has; true when it stopped early at the end of a
// request head (stopAtHead) with more perhaps still to read.
bool KVServerConnections::readSome(Connection& c, bool stopAtHead) {
    char buffer[64 * 1024];
    const size_t cap = limits_.maxRequestBytes + limits_.maxHeadBytes;
    while (c.in.size() <= cap) {
        if (stopAtHead && c.phase != Connection::Phase::Body && headComplete(c)) return true;
        if (c.ssl) {
            const int n = SSL_read(c.ssl, buffer, sizeof buffer);
            if (n > 0) {
                c.in.append(buffer, static_cast<size_t>(n));
                continue;
            }
            const int error = SSL_get_error(c.ssl, n);
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) break;
            c.peerClosed = true;
            break;
        }
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        c.peerClosed = true;
        break;
    }
    return false;
}

bool KVServerConnections::headComplete(Connection& c) {
    Head head;
    size_t scanned = c.scanned;
    return parseHead(c.in, scanned, head) != Parse::Incomplete;
}

// Moves a waiting connection on with what it has received: to a full head,
// to a full body, and then to a worker. False when it was closed.
bool KVServerConnections::advance(Connection& c) {
    const auto now = Clock::now();
    if (c.phase == Connection::Phase::Idle && !c.in.empty()) {
        c.phase = Connection::Phase::Head;
        c.deadline = now + std::chrono::milliseconds(limits_.headerTimeoutMs);
    }
    if (c.phase == Connection::Phase::Head) {
        c.head = Head{};
        const Parse parsed = parseHead(c.in, c.scanned, c.head);
        if (parsed == Parse::Incomplete) {
            if (c.in.size() > limits_.maxHeadBytes || c.peerClosed) {
                closeConnection(c);
                return false;
            }
            return true;
        }
        const Endpoint& endpoint = endpoints_[c.endpoint];
        const bool streams = parsed == Parse::Complete && c.head.end <= limits_.maxHeadBytes &&
                             (c.head.contentLength || c.head.chunked) && endpoint.streamsBody &&
                             endpoint.streamsBody(std::string_view(c.in.data(), c.head.end));
        const uint64_t maxBody = streams ? limits_.maxStreamedBodyBytes : limits_.maxRequestBytes;
        if (parsed == Parse::Bad || c.head.end > limits_.maxHeadBytes || c.head.contentLength.value_or(0) > maxBody) {
            closeConnection(c);
            return false;
        }
        if (c.head.expectsContinue) {
            // The client is told to go on from here; the request handed on no
            // longer asks, so that the reader does not tell it a second time.
            const size_t length = c.head.expectLineEnd - c.head.expectLine;
            c.in.erase(c.head.expectLine, length);
            c.head.end -= length;
            c.continued = false;
        }
        c.phase = Connection::Phase::Body;
        c.deadline = now + std::chrono::milliseconds(limits_.bodyTimeoutMs);
        if (streams) {
            if (c.head.expectsContinue && !sendContinue(c)) return false;
            c.request = c.in.substr(0, c.head.end);
            c.in.erase(0, c.head.end);
            c.scanned = 0;
            c.streaming = true;
            handOff(c);
            return true;
        }
    }
    if (c.phase != Connection::Phase::Body) return true;
    size_t end = c.head.end;
    Parse body = Parse::Complete;
    if (c.head.chunked) body = chunkedEnd(c.in, c.head.end, end);
    else if (c.head.contentLength) {
        end = c.head.end + static_cast<size_t>(*c.head.contentLength);
        if (c.in.size() < end) body = Parse::Incomplete;
    }
    if (body == Parse::Bad || (body == Parse::Incomplete && (c.peerClosed || c.in.size() > limits_.maxRequestBytes))) {
        closeConnection(c);
        return false;
    }
    if (body == Parse::Incomplete) {
        if (c.head.expectsContinue && !c.continued && !sendContinue(c)) return false;
        return true;
    }
    c.request = c.in.substr(0, end);
    c.in.erase(0, end);
    c.scanned = 0;
    handOff(c);
    return true;
}

bool KVServerConnections::sendContinue(Connection& c) {
    c.continued = true;
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    const ssize_t n = c.ssl ? SSL_write(c.ssl, kContinue.data(), static_cast<int>(kContinue.size()))
                            : ::send(c.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(kContinue.size())) return true;
    closeConnection(c);
    return false;
}

void KVServerConnections::handOff(Connection& c) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    c.phase = Connection::Phase::Busy;
    --waiting_;
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(&c);
        if (idleWorkers_ < jobs_.size() && workers_.size() < maxWorkers_) workers_.emplace_back([this] { work(); });
    }
    work_.notify_one();
}

void KVServerConnections::work() {
    blockBrokenPipes();
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idleWorkers_;
        work_.wait(lock, [this] { return stopRequested_ || !jobs_.empty(); });
        --idleWorkers_;
        if (stopRequested_) return;
        Connection* c = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        bool keepOpen = false;
        {
            ConnectionStream stream(*c, limits_.writeTimeoutMs);
            ++c->served;
            // A streamed body may be left partly unread: nothing after it
            // on the connection can be told apart from it.
            const bool last = c->streaming || c->peerClosed || c->served >= limits_.maxRequestsPerConnection;
            const Endpoint& endpoint = endpoints_[c->endpoint];
            try {
                keepOpen = (c->streaming ? endpoint.serveStreamingBody : endpoint.serve)(stream, last) && !last;
            } catch (...) {
                keepOpen = false;
            }
        }
        c->request.clear();
        if (c->streaming) c->in.clear();
        c->streaming = false;
        lock.lock();
        c->keepOpen = keepOpen;
        done_.push_back(c);
        wake();
    }
}

// Connections whose answer is written: kept-alive ones wait for their next
// request (which may have arrived already), the others close.
void KVServerConnections::takeBackFinished() {
    std::vector<Connection*> done;
    {
        std::lock_guard lock(mutex_);
        done.swap(done_);
    }
    for (Connection* c : done) {
        c->phase = Connection::Phase::Idle;
        ++waiting_;
        if (!c->keepOpen) {
            closeConnection(*c);
            continue;
        }
        if (waiting_ > limits_.maxWaitingConnections) evictOldestWaiting();
        c->deadline = Clock::now() + std::chrono::milliseconds(limits_.keepAliveMs);
        c->since = ++order_;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = static_cast<uint64_t>(c->fd);
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &event);
        if (!c->in.empty()) advance(*c);
    }
}

void KVServerConnections::closeConnection(Connection& c) {
    if (c.waiting()) --waiting_;
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
    if (c.ssl) SSL_free(c.ssl);
    const int fd = c.fd;
    ::close(fd);
    connections_.erase(fd);
}

void KVServerConnections::evictOldestWaiting() {
    Connection* oldest = nullptr;
    for (auto& [fd, c] : connections_)
        if (c->waiting() && (!oldest || c->since < oldest->since)) oldest = c.get();
    if (oldest) closeConnection(*oldest);
}

void KVServerConnections::closeExpired() {
    const auto now = Clock::now();
    std::vector<Connection*> expired;
    for (auto& [fd, c] : connections_)
        if (c->waiting() && c->deadline <= now) expired.push_back(c.get());
    for (Connection* c : expired) closeConnection(*c);
}
