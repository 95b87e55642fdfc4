// A tiny SNTP server on 127.0.0.1 for tests: answers every query with a
// chosen server time, or misbehaves on request. Runs on its own thread from
// construction to destruction. Its wire encoding is written out here on
// purpose, independent of the client's.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

// The constructor binds a UDP socket on loopback and starts one thread, which loops in serve():
// wait, receive, record the query, then reply as the current mode asks. Tests steer it while it
// runs through the setters and read back what arrived through queryCount and lastRequest. The two
// times and the last request share one mutex, while the mode and the count are atomics. The
// destructor wakes the thread through an eventfd and joins it before closing the descriptors the
// thread polls.
class SntpResponder {
public:
    enum class Mode {
        Answer,          // a proper server answer
        Silent,          // reads queries, never answers
        KissOfDeath,     // stratum 0 "RATE"
        Unsynchronised,  // leap indicator 3
        ForeignFirst,    // an answer to some other query, then the proper one
        ShortFirst,      // a truncated answer, then the proper one
    };

    struct Request {
        size_t size = 0;
        int version = 0;
        int mode = 0;
    };

    explicit SntpResponder(double serverTime = 0) : receiveTime_(serverTime), transmitTime_(serverTime) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        if (fd_ < 0 || wake_ < 0) throw std::runtime_error("SntpResponder: socket");
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname below reads the choice back for
        // port().
        addr.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("SntpResponder: bind");
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, since serve() uses both descriptors without a lock.
        thread_ = std::thread([this] { serve(); });
    }

    ~SntpResponder() {
        const uint64_t one = 1;
        // The poll in serve() has no time-out, so this write is what ends it; without it the join
        // would wait forever.
        [[maybe_unused]] auto n = ::write(wake_, &one, sizeof one);
        thread_.join();
        ::close(fd_);
        ::close(wake_);
    }

    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    uint16_t port() const { return port_; }

    // Seconds since 1970 written as the server's receive and transmit times.
    void setServerTime(double t) { setServerTimes(t, t); }
    // Both times change under one lock, so a reply never mixes the values of two calls.
    void setServerTimes(double received, double transmitted) {
        std::lock_guard lock(mutex_);
        receiveTime_ = received;
        transmitTime_ = transmitted;
    }
    void setMode(Mode mode) { mode_ = mode; }

    int queryCount() const { return queries_.load(); }
    Request lastRequest() const {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

    // NTP counts seconds from 1900, 2208988800 before 1970, in the high 32 bits, and fractions of
    // 1/2^32 second in the low ones: 1.5 gives 2208988801 and 0x80000000. Rounding down keeps the
    // fraction positive before 1970, so -0.25 becomes second -1 plus 0.75.
    static uint64_t toNtp(double unixSeconds) {
        const double whole = std::floor(unixSeconds);
        const auto seconds = static_cast<uint64_t>(static_cast<int64_t>(whole) + 2208988800LL) & 0xFFFFFFFFULL;
        const auto fraction = static_cast<uint64_t>((unixSeconds - whole) * 4294967296.0);
        return (seconds << 32) | (fraction & 0xFFFFFFFFULL);
    }

private:
    static void put64(uint8_t* p, uint64_t v) {
        for (int i = 7; i >= 0; --i, v >>= 8) p[i] = static_cast<uint8_t>(v & 0xFF);
    }

    void serve() {
        std::array<uint8_t, 512> in{};
        for (;;) {
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) continue;
            // Looked at before the socket, so a stop wins over queries still waiting.
            if (fds[1].revents) return;
            sockaddr_storage from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(fd_, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n <= 0) continue;
            double received, transmitted;
            {
                std::lock_guard lock(mutex_);
                // The first byte packs leap (2 bits), version (3) and mode (3): 0x23 reads as
                // version 4, mode 3.
                lastRequest_ = {static_cast<size_t>(n), (in[0] >> 3) & 7, in[0] & 7};
                received = receiveTime_;
                transmitted = transmitTime_;
            }
            // Counted after the request is recorded and before the check below, so unanswered and
            // undersized queries count too.
            ++queries_;
            const Mode mode = mode_.load();
            if (mode == Mode::Silent || n < 48) continue;

            auto send = [&](int kind) {  // 0 proper, 1 foreign, 2 short
                std::array<uint8_t, 48> out{};
                const int version = (in[0] >> 3) & 7;
                const int leap = mode == Mode::Unsynchronised ? 3 : 0;
                // Mode 4 marks a server, and the version is the client's own: version 4 gives
                // 0x24, or 0xE4 with leap 3.
                out[0] = static_cast<uint8_t>((leap << 6) | (version << 3) | 4);
                out[1] = mode == Mode::KissOfDeath ? 0 : 1;  // stratum
                out[2] = in[2];                              // poll
                out[3] = static_cast<uint8_t>(-20);          // precision
                std::memcpy(out.data() + 12, mode == Mode::KissOfDeath ? "RATE" : "LOCL", 4);
                put64(out.data() + 16, toNtp(received));          // reference
                std::memcpy(out.data() + 24, in.data() + 40, 8);  // originate = client's transmit
                // A foreign answer also carries other times, so taking it shows.
                const double shift = kind == 1 ? 1000.0 : 0.0;
                // Changes the last byte of the echoed originate time, so it no longer matches the
                // query's transmit time.
                if (kind == 1) out[31] ^= 0x5A;
                put64(out.data() + 32, toNtp(received + shift));
                put64(out.data() + 40, toNtp(transmitted + shift));
                ::sendto(fd_, out.data(), kind == 2 ? 20 : out.size(), 0, reinterpret_cast<sockaddr*>(&from), fromLen);
            };
            if (mode == Mode::ForeignFirst) send(1);
            if (mode == Mode::ShortFirst) send(2);
            send(0);
        }
    }

    int fd_ = -1;
    int wake_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    double receiveTime_;
    double transmitTime_;
    Request lastRequest_;
    std::atomic<Mode> mode_{Mode::Answer};
    std::atomic<int> queries_{0};
};
