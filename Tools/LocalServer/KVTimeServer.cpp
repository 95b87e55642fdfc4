/*
 * Answers time queries over loopback UDP from a single background thread. start() opens the socket
 * and an eventfd, then launches serve(), which waits on both; stop() signals the eventfd, joins
 * the thread and only then closes the descriptors. The mutex guards the descriptors, port and
 * skew, and serve() takes it through now(), so a new skew applies from the next time reading.
 */
#include "LocalServer/KVTimeServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "LocalServer/KVServerSupport.h"

namespace {

constexpr size_t kPacketSize = 48;
constexpr uint64_t kUnixEpochOffset = 2208988800ULL;  // 1900 -> 1970
constexpr int kModeClient = 3;
constexpr int kModeServer = 4;

uint64_t ntpTimestamp(double unixSeconds) {
    const double whole = std::floor(unixSeconds);
    const auto seconds =
        static_cast<uint64_t>(static_cast<int64_t>(whole) + static_cast<int64_t>(kUnixEpochOffset)) & 0xFFFFFFFFULL;
    const auto fraction = static_cast<uint64_t>((unixSeconds - whole) * 4294967296.0) & 0xFFFFFFFFULL;
    return (seconds << 32) | fraction;
}

void put64(uint8_t* p, uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

KVTimeServer::~KVTimeServer() {
    stop();
}

bool KVTimeServer::start(int port) {
    std::lock_guard lock(mutex_);
    if (fd_ >= 0) return true;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    // Both descriptors are requested before this check, so the failure path closes whichever one
    // opened. getsockname() writes the real port back into addr, which is what port() reports when
    // 0 was asked for.
    if (fd < 0 || wake < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) ::close(fd);
        if (wake >= 0) ::close(wake);
        return false;
    }
    fd_ = fd;
    wake_ = wake;
    port_ = ntohs(addr.sin_port);
    queries_ = 0;
    // Started last because serve() reads fd_ and wake_ without taking the lock.
    thread_ = std::thread([this] { serve(); });
    return true;
}

void KVTimeServer::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) return;
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        // Moved out so that the join happens with the mutex released: serve() may be inside now(),
        // which needs the same mutex, and joining under the lock would then deadlock.
        thread = std::move(thread_);
    }
    thread.join();
    std::lock_guard lock(mutex_);
    ::close(fd_);
    ::close(wake_);
    fd_ = wake_ = port_ = -1;
}

int KVTimeServer::port() const {
    std::lock_guard lock(mutex_);
    return port_;
}

void KVTimeServer::setSkew(double seconds) {
    std::lock_guard lock(mutex_);
    skew_ = seconds;
}

double KVTimeServer::skew() const {
    std::lock_guard lock(mutex_);
    return skew_;
}

double KVTimeServer::now() const {
    return kvserver::realNowSeconds() + skew();
}

void KVTimeServer::serve() {
    // The descriptors stay open until this thread has been joined.
    const int fd = fd_;
    const int wake = wake_;
    std::array<uint8_t, 512> in{};
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        // Checked before the socket, so a stop wins over queries still waiting.
        if (fds[1].revents) return;
        sockaddr_storage from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        // Only client-mode queries of full size get an answer.
        if (n < static_cast<ssize_t>(kPacketSize) || (in[0] & 7) != kModeClient) continue;
        const double received = now();
        std::array<uint8_t, kPacketSize> out{};
        const int version = (in[0] >> 3) & 7;
        // The client's version is echoed: a first byte of 0x23 (version 4, mode 3) is answered
        // with 0x24.
        out[0] = static_cast<uint8_t>((0 << 6) | (version << 3) | kModeServer);  // no leap warning
        out[1] = 1;                                                             // stratum: a primary reference
        out[2] = in[2];                                                         // the client's poll interval
        out[3] = static_cast<uint8_t>(-20);                                     // precision about 1 µs
        std::memcpy(out.data() + 12, "LOCL", 4);
        put64(out.data() + 16, ntpTimestamp(received));     // reference
        std::memcpy(out.data() + 24, in.data() + 40, 8);    // originate: the client's transmit time
        put64(out.data() + 32, ntpTimestamp(received));     // receive
        put64(out.data() + 40, ntpTimestamp(now()));        // transmit
        // Counted before sending, so a client that has its answer already finds it in
        // queryCount().
        ++queries_;
        ::sendto(fd, out.data(), out.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
    }
}
