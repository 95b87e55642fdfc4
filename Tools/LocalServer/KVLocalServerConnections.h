// The local server's connections: one thread waits on every listening
// socket and every connection that has no complete request yet, and hands
// a connection to a worker only once a whole request (head and body) has
// arrived. A worker therefore never waits on a client: a thousand clients
// holding half-sent requests, or idle kept-alive connections, cost a socket
// and a buffer each, while the workers answer whoever has asked.
//
// Each connection is bounded while it waits: its request head must be
// complete within headerTimeoutMs (the TLS handshake included), its body
// within bodyTimeoutMs of the head, and a kept-alive connection may sit idle
// for keepAliveMs between requests; past that it is closed. At most
// maxWaitingConnections are held waiting at once: a new connection beyond
// that closes the one that has waited longest.
//
// One exception to "whole requests only": a request that the endpoint's
// streamsBody accepts by its head (a route that reads large uploads piece by
// piece) goes to a worker as soon as its head is complete, and that worker
// reads the body from the socket as the handler asks for it, within
// bodyTimeoutMs, up to maxStreamedBodyBytes. Such a request is the last of
// its connection.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace httplib {
class Stream;
}  // namespace httplib
typedef struct ssl_ctx_st SSL_CTX;

struct KVConnectionLimits {
    int headerTimeoutMs = 10000;           // from a connection's first wait (or a request's first byte) to its full head
    int bodyTimeoutMs = 30000;             // from the full head to the full body
    int keepAliveMs = 2000;                // idle between two requests on one connection
    int writeTimeoutMs = 5000;             // one write of an answer that the client does not read
    size_t maxWaitingConnections = 1024;   // connections held without a complete request
    size_t maxHeadBytes = 64 * 1024;       // request line and headers
    size_t maxRequestBytes = 64ull << 20;  // head and body together
    uint64_t maxStreamedBodyBytes = 4ull << 30;  // a body read while it arrives (streamsBody)
    size_t maxRequestsPerConnection = 10000;
};

class KVServerConnections {
public:
    // Answers one complete request read from the stream and writes the answer
    // to it; closeConnection asks for the answer to close the connection.
    // True when the connection may stay open for another request.
    using Serve = std::function<bool(httplib::Stream& stream, bool closeConnection)>;
    struct Endpoint {
        int socket = -1;          // bound and listening; owned from start() on
        SSL_CTX* tls = nullptr;   // nullptr: plain HTTP
        Serve serve;
        // Whether a request, by its head (request line and fields), has its
        // body read while it arrives; such requests go to serveStreamingBody,
        // whose stream reads the body from the socket. Empty: never.
        std::function<bool(std::string_view head)> streamsBody;
        Serve serveStreamingBody;
    };

    KVServerConnections(KVConnectionLimits limits, size_t workers);
    ~KVServerConnections();
    KVServerConnections(const KVServerConnections&) = delete;
    KVServerConnections& operator=(const KVServerConnections&) = delete;

    void start(std::vector<Endpoint> endpoints);
    // Closes the listeners and every connection, ends the answers being
    // written, and waits for the threads.
    void stop();

    struct Connection;

private:
    void loop();
    void accept(size_t endpoint);
    void onReadable(Connection& c);
    bool readSome(Connection& c, bool stopAtHead);
    bool headComplete(Connection& c);
    bool advance(Connection& c);
    bool sendContinue(Connection& c);
    void closeConnection(Connection& c);
    void evictOldestWaiting();
    void closeExpired();
    void handOff(Connection& c);
    void work();
    void finished(Connection* c, bool keepOpen);
    void takeBackFinished();
    void wake();

    KVConnectionLimits limits_;
    size_t maxWorkers_;
    std::vector<Endpoint> endpoints_;
    int epoll_ = -1;
    int wake_ = -1;  // eventfd: stop, and answers finished by workers
    std::thread thread_;
    bool stopping_ = false;  // the loop's own; stop() says it through stopRequested_
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;  // loop thread only
    size_t waiting_ = 0;
    unsigned long long order_ = 0;

    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<Connection*> jobs_;
    std::vector<Connection*> done_;
    std::vector<std::thread> workers_;
    size_t idleWorkers_ = 0;
    bool stopRequested_ = false;
};
