#include "Net/NTP/NTPClient.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>
#include <utility>

#include "Dispatch/Dispatch.h"

// ------------------------------------------------------------ wire format

namespace ntp {

namespace {
constexpr double kFractionScale = 4294967296.0;  // 2^32
}

uint64_t timestampFromUnix(double unixSeconds) {
    const double whole = std::floor(unixSeconds);
    const double fraction = unixSeconds - whole;
    // Seconds wrap modulo 2^32: era 1 begins in 2036.
    const auto seconds =
        static_cast<uint64_t>(static_cast<int64_t>(whole) + static_cast<int64_t>(kUnixEpochOffset)) & 0xFFFFFFFFULL;
    auto frac = static_cast<uint64_t>(fraction * kFractionScale);
    frac = std::min<uint64_t>(frac, 0xFFFFFFFFULL);
    return (seconds << 32) | frac;
}

double unixFromTimestamp(uint64_t timestamp) {
    uint64_t seconds = timestamp >> 32;
    const uint64_t fraction = timestamp & 0xFFFFFFFFULL;
    if ((seconds & 0x80000000ULL) == 0) seconds += 0x100000000ULL;  // era 1
    return static_cast<double>(static_cast<int64_t>(seconds) - static_cast<int64_t>(kUnixEpochOffset)) +
           static_cast<double>(fraction) / kFractionScale;
}

uint64_t readTimestamp(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
    return value;
}

void writeTimestamp(uint8_t* bytes, uint64_t value) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<uint8_t>(value & 0xFF);
        value >>= 8;
    }
}

}  // namespace ntp

// ------------------------------------------------------------ helpers

namespace {

// Field offsets of the 48-byte message.
constexpr size_t kOriginateOffset = 24;
constexpr size_t kReceiveOffset = 32;
constexpr size_t kTransmitOffset = 40;
constexpr uint8_t kVersion = 4;
constexpr uint8_t kModeClient = 3;
constexpr uint8_t kModeServer = 4;
// Longest single wait in the socket poll, so that a deadline on a manual
// clock is noticed soon after a test advances the clock.
constexpr int kPollSliceMs = 20;

class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept {
        if (this != &o) {
            reset();
            fd_ = std::exchange(o.fd_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct AddrInfoDeleter {
    void operator()(addrinfo* ai) const { freeaddrinfo(ai); }
};
using AddrInfoPtr = std::unique_ptr<addrinfo, AddrInfoDeleter>;

AddrInfoPtr lookUp(const std::string& host, const std::string& service, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_protocol = IPPROTO_UDP;
    hints.ai_flags = flags;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), service.empty() ? nullptr : service.c_str(), &hints, &result) != 0) return nullptr;
    return AddrInfoPtr(result);
}

enum class Verdict { Accept, Ignore, Reject };

// Checks an answer as RFC 4330 asks of a client: the answer must come from a
// synchronised server in server mode, echo our transmit time as its
// originate time and carry a transmit time. Answers that merely do not belong
// to this query are ignored (the wait goes on); answers that refuse service
// (kiss-o'-death, unsynchronised server) end the query.
Verdict judgeAnswer(const uint8_t* packet, size_t size, uint64_t sentTransmit) {
    if (size < ntp::kPacketSize) return Verdict::Ignore;
    const uint8_t leap = packet[0] >> 6;
    const uint8_t version = (packet[0] >> 3) & 0x7;
    const uint8_t mode = packet[0] & 0x7;
    const uint8_t stratum = packet[1];
    if (mode != kModeServer || version < 1 || version > 4) return Verdict::Ignore;
    if (ntp::readTimestamp(packet + kOriginateOffset) != sentTransmit) return Verdict::Ignore;
    if (leap == 3 || stratum == 0 || stratum > 15) return Verdict::Reject;
    if (ntp::readTimestamp(packet + kTransmitOffset) == 0) return Verdict::Reject;
    return Verdict::Accept;
}

}  // namespace

// ------------------------------------------------------------ query

// The state one query shares between the client and its worker thread.
struct NTPClient::Query {
    FileDescriptor socket;
    FileDescriptor wake;  // eventfd: written by finish() to stop the worker
    std::thread worker;
    uint64_t sentTransmit = 0;
    double sentAt = 0;             // T1, device clock
    double deadline = 0;           // KVClock monotonic seconds
    std::optional<double> offset;  // written by the worker before it posts the report

    void stop() {
        if (wake) {
            const uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake.get(), &one, sizeof one);
        }
        // The worker holds no reference to the client, so this never runs on it.
        if (worker.joinable()) worker.join();
    }

    // Waits for a valid answer or the deadline; false when stopped.
    bool wait() {
        std::array<uint8_t, 512> buffer{};
        for (;;) {
            const double remaining = deadline - KVClock::monotonicNow();
            if (remaining <= 0) return true;  // timed out, no offset
            const int sliceMs = static_cast<int>(std::min<double>(kPollSliceMs, std::ceil(remaining * 1000.0)));
            pollfd fds[2] = {{socket.get(), POLLIN, 0}, {wake.get(), POLLIN, 0}};
            const int ready = ::poll(fds, 2, std::max(sliceMs, 1));
            if (ready < 0) {
                if (errno == EINTR) continue;
                return true;
            }
            if (fds[1].revents != 0) return false;
            if (fds[0].revents == 0) continue;
            const ssize_t n = ::recv(socket.get(), buffer.data(), buffer.size(), 0);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                return true;  // refused or unreachable
            }
            const double receivedAt = KVClock::wallNow();  // T4
            switch (judgeAnswer(buffer.data(), static_cast<size_t>(n), sentTransmit)) {
                case Verdict::Ignore:
                    continue;
                case Verdict::Reject:
                    return true;
                case Verdict::Accept: {
                    const double serverReceived =
                        ntp::unixFromTimestamp(ntp::readTimestamp(buffer.data() + kReceiveOffset));
                    const double serverSent =
                        ntp::unixFromTimestamp(ntp::readTimestamp(buffer.data() + kTransmitOffset));
                    // Device minus server, averaged over both legs.
                    offset = ((sentAt - serverReceived) + (receivedAt - serverSent)) / 2.0;
                    return true;
                }
            }
        }
    }
};

// ------------------------------------------------------------ client

std::optional<std::string> NTPClient::ipAddressForHost(const std::string& host) {
    if (host.empty()) return std::nullopt;
    AddrInfoPtr info = lookUp(host, "", 0);
    if (!info) return std::nullopt;
    // Prefer an IPv4 address: public time servers answer on it everywhere.
    const addrinfo* chosen = info.get();
    for (const addrinfo* ai = info.get(); ai; ai = ai->ai_next) {
        if (ai->ai_family == AF_INET) {
            chosen = ai;
            break;
        }
    }
    char text[NI_MAXHOST] = {};
    if (getnameinfo(chosen->ai_addr, chosen->ai_addrlen, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return std::nullopt;
    return std::string(text);
}

std::shared_ptr<NTPClient> NTPClient::create(const std::string& address, uint16_t port) {
    if (address.empty() || port == 0) return nullptr;
    if (!lookUp(address, std::to_string(port), AI_NUMERICHOST | AI_NUMERICSERV)) return nullptr;
    return std::shared_ptr<NTPClient>(new NTPClient(address, port));
}

NTPClient::NTPClient(std::string address, uint16_t port) : address_(std::move(address)), port_(port) {}

NTPClient::~NTPClient() {
    finish();
}

void NTPClient::setDelegate(std::weak_ptr<NTPClientDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void NTPClient::setTimeout(double seconds) {
    std::lock_guard lock(mutex_);
    timeout_ = seconds > 0 ? seconds : kDefaultTimeout;
}

double NTPClient::timeout() const {
    std::lock_guard lock(mutex_);
    return timeout_;
}

void NTPClient::sendTimeQuery() {
    std::unique_lock lock(mutex_);
    if (sent_ || finished_) return;
    sent_ = true;

    auto query = std::make_shared<Query>();
    query_ = query;
    std::weak_ptr<NTPClient> weakSelf = weak_from_this();
    auto postReport = [weakSelf] {
        dispatch_async(dispatch_get_main_queue(), [weakSelf] {
            if (auto self = weakSelf.lock()) self->deliverReport();
        });
    };

    // Socket set-up failures end the query at once; the report still comes
    // on the main thread, never from inside this call.
    AddrInfoPtr target = lookUp(address_, std::to_string(port_), AI_NUMERICHOST | AI_NUMERICSERV);
    if (target) {
        query->socket = FileDescriptor(
            ::socket(target->ai_family, target->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, target->ai_protocol));
    }
    query->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!target || !query->socket || !query->wake ||
        ::connect(query->socket.get(), target->ai_addr, target->ai_addrlen) != 0) {
        lock.unlock();
        postReport();
        return;
    }

    std::array<uint8_t, ntp::kPacketSize> packet{};
    packet[0] = static_cast<uint8_t>((0 << 6) | (kVersion << 3) | kModeClient);
    query->sentAt = KVClock::wallNow();  // T1
    query->sentTransmit = ntp::timestampFromUnix(query->sentAt);
    ntp::writeTimestamp(packet.data() + kTransmitOffset, query->sentTransmit);
    query->deadline = KVClock::monotonicNow() + timeout_;
    if (::send(query->socket.get(), packet.data(), packet.size(), 0) != static_cast<ssize_t>(packet.size())) {
        lock.unlock();
        postReport();
        return;
    }

    // The loop waits for the report that the worker posts back.
    RunLoop::main().beginActivity();
    Query* raw = query.get();
    query->worker = std::thread([raw, postReport] {
        if (raw->wait()) postReport();
        RunLoop::main().endActivity();
    });
}

void NTPClient::deliverReport() {
    std::shared_ptr<NTPClientDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        if (finished_ || reported_) return;
        reported_ = true;
        if (query_) {
            // The worker has posted and is leaving; join it so its result is settled.
            if (query_->worker.joinable()) query_->worker.join();
            offset_ = query_->offset;
        }
        delegate = delegate_.lock();
    }
    if (delegate) delegate->reportFromDelegate();
}

std::optional<double> NTPClient::offset() const {
    std::lock_guard lock(mutex_);
    return offset_;
}

bool NTPClient::hasReported() const {
    std::lock_guard lock(mutex_);
    return reported_;
}

void NTPClient::finish() {
    std::shared_ptr<Query> query;
    {
        std::lock_guard lock(mutex_);
        if (finished_) return;
        finished_ = true;
        delegate_.reset();
        query = std::move(query_);
    }
    if (query) query->stop();  // outside the lock: the worker never takes it, but joining may wait
}

bool NTPClient::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}
