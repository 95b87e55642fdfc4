// A simple network-time client (SNTP, RFC 4330): one time query over UDP to
// one server, reported on the main thread.
//
// Use: resolve the server's name with ipAddressForHost(), create a client for
// the address, set a delegate, sendTimeQuery(); when the delegate hears
// reportFromDelegate() it reads offset() and calls finish().
//
// All times come from KVClock: the query's send and receive moments are
// KVClock::wallNow(), and the answer's time limit is counted on
// KVClock::monotonicNow(), so a test on the manual clock reaches it by
// advancing the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Told when a client's query has ended, whether or not an answer came.
class NTPClientDelegate {
public:
    virtual ~NTPClientDelegate() = default;
    virtual void reportFromDelegate() = 0;
};

class NTPClient : public std::enable_shared_from_this<NTPClient> {
public:
    static constexpr uint16_t kDefaultPort = 123;
    static constexpr double kDefaultTimeout = 5.0;

    // The numeric address (IPv4 or IPv6 text) of a host name, or nullopt
    // when the name cannot be resolved. A numeric address answers itself.
    // Blocks while the system resolver works.
    static std::optional<std::string> ipAddressForHost(const std::string& host);

    // A client for a numeric server address; nullptr when the address is not
    // a numeric IPv4/IPv6 address.
    static std::shared_ptr<NTPClient> create(const std::string& address, uint16_t port = kDefaultPort);

    ~NTPClient();
    NTPClient(const NTPClient&) = delete;
    NTPClient& operator=(const NTPClient&) = delete;

    const std::string& address() const { return address_; }
    uint16_t port() const { return port_; }

    // The delegate is held weakly; it hears the report on the main thread.
    void setDelegate(std::weak_ptr<NTPClientDelegate> delegate);

    // Seconds, counted on KVClock's monotonic clock, that the query waits for
    // an answer before it ends without one. Set before sendTimeQuery().
    void setTimeout(double seconds);
    double timeout() const;

    // Sends one time query. A client sends at most one; later calls do
    // nothing. The report follows on the main thread.
    void sendTimeQuery();

    // After the report: how far the device clock is ahead of the server, in
    // seconds (the server's time is the device's time minus the offset).
    // nullopt while the query runs and when no valid answer came (unreachable
    // server, time-out, refused or malformed answer).
    std::optional<double> offset() const;

    // True once the query has ended (answered, failed or timed out).
    bool hasReported() const;

    // Ends the client: stops a running query, closes its socket and drops
    // the delegate. No report is delivered after finish().
    void finish();
    bool isFinished() const;

private:
    struct Query;
    NTPClient(std::string address, uint16_t port);
    void deliverReport();

    const std::string address_;
    const uint16_t port_;
    mutable std::mutex mutex_;
    std::weak_ptr<NTPClientDelegate> delegate_;
    double timeout_ = kDefaultTimeout;
    std::shared_ptr<Query> query_;
    bool sent_ = false;
    bool reported_ = false;
    bool finished_ = false;
    std::optional<double> offset_;
};

// Wire format helpers (exposed for the local time server of the tests and
// the tools): NTP timestamps are 32.32 fixed-point seconds since 1900.
namespace ntp {

inline constexpr size_t kPacketSize = 48;
// Seconds from 1900-01-01 to 1970-01-01.
inline constexpr uint64_t kUnixEpochOffset = 2208988800ULL;

// Seconds since 1970 -> 64-bit NTP timestamp (era 0 up to 2036, era 1 after).
uint64_t timestampFromUnix(double unixSeconds);
// 64-bit NTP timestamp -> seconds since 1970. A timestamp whose seconds field
// has the top bit clear is read as era 1 (from 2036-02-07 on), as RFC 4330
// recommends.
double unixFromTimestamp(uint64_t timestamp);

uint64_t readTimestamp(const uint8_t* bytes);         // big-endian 64-bit
void writeTimestamp(uint8_t* bytes, uint64_t value);  // big-endian 64-bit

}  // namespace ntp
