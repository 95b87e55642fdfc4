// The local stand-in for the network-time server: answers SNTP queries
// (RFC 4330) on a UDP socket bound to 127.0.0.1 with its own clock, the
// machine's wall clock moved by a settable skew. It exists so that the app's
// time correction never has to ask a server beyond this machine.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class KVTimeServer {
public:
    KVTimeServer() = default;
    ~KVTimeServer();
    KVTimeServer(const KVTimeServer&) = delete;
    KVTimeServer& operator=(const KVTimeServer&) = delete;

    // Binds 127.0.0.1:port (0: an ephemeral port) and starts answering;
    // false when the port cannot be bound.
    bool start(int port);
    // Stops answering and closes the socket.
    void stop();

    // The bound UDP port, or -1 while stopped.
    int port() const;

    // Seconds added to the machine's wall clock in every answer.
    void setSkew(double seconds);
    double skew() const;
    // The time the server answers with now (seconds since 1970).
    double now() const;

    // Well-formed client queries answered since start.
    int queryCount() const { return queries_.load(); }

private:
    void serve();

    mutable std::mutex mutex_;
    int fd_ = -1;
    int wake_ = -1;
    int port_ = -1;
    double skew_ = 0;
    std::thread thread_;
    std::atomic<int> queries_{0};
};
