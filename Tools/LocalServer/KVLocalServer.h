// A local stand-in for the brand's servers, for tests and demo runs.
//
// Each host (API, H5, CDN, tracking, payment) gets two listeners on
// 127.0.0.1, one HTTPS and one plain HTTP, each on its own port (ephemeral
// unless a base port is given). Separate ports rather than path prefixes keep
// each host's paths exactly as the app sends them: an API path such as
// "/xhr/front/..." replaces whatever path a base URL has.
//
// Tests register handlers per host, method and path, inject faults per route,
// and read back every request the server received. Every host answers
// GET /health with an envelope naming the host.
//
// Beside the hosts, a network-time server (KVTimeServer) answers SNTP on
// 127.0.0.1 over UDP: on the base port when one is given (UDP ports are apart
// from the TCP ones), else on an ephemeral port.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "LocalServer/KVLocalServerConnections.h"
#include "LocalServer/KVServerFault.h"
#include "LocalServer/KVServerHost.h"
#include "LocalServer/KVServerRequest.h"
#include "LocalServer/KVServerResponse.h"
#include "LocalServer/KVTimeServer.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

using KVServerHandler = std::function<KVServerResponse(const KVServerRequest&)>;
// A handler that reads the request's body itself, piece by piece.
using KVServerBodyHandler = std::function<KVServerResponse(const KVServerRequest&, const KVServerBodyReader&)>;

class KVLocalServer {
public:
    struct Options {
        std::string certificatePath;  // PEM; "" = the build's test certificate
        std::string privateKeyPath;   // PEM; "" = its key
        // 0: ephemeral ports. Otherwise host i (in kKVServerHosts order)
        // listens on basePort + 2i (HTTPS) and basePort + 2i + 1 (HTTP).
        int basePort = 0;
        // Workers answering requests, per listener; a connection holds one
        // only while its answer is made and written, never while it waits
        // for a request (see KVLocalServerConnections.h).
        size_t threadsPerListener = 8;
        // Deadlines and caps of each connection: how long a request's head
        // and body may take to arrive, how long a kept-alive connection may
        // sit idle, how many connections are held waiting.
        KVConnectionLimits connections;
    };

    KVLocalServer();
    explicit KVLocalServer(Options options);
    ~KVLocalServer();
    KVLocalServer(const KVLocalServer&) = delete;
    KVLocalServer& operator=(const KVLocalServer&) = delete;

    // Binds and starts every listener; false (nothing left running) when a
    // port cannot be bound or the certificate cannot be loaded.
    bool start();
    // Stops the listeners and waits for their threads; delayed answers end at once.
    void stop();
    bool isRunning() const;
    // Waits up to ms unless the server stops first: for handlers that hold
    // an answer back (stalls, slow hosts), so stopping never waits them out.
    void pause(int ms);

    int port(KVServerHost host, bool https = true) const;
    // "https://127.0.0.1:<port>" (or http), no path.
    std::string baseURL(KVServerHost host, bool https = true) const;

    // The network-time server, and its address as "127.0.0.1:<port>" ("" while stopped).
    KVTimeServer& timeServer() { return time_; }
    std::string timeHost() const;

    // Every host's base URLs and the time server, as the JSON that the
    // app's KV_SERVER_URLS setting names: {"api": {"https": …, "http": …},
    // …, "time": {"sntp": "127.0.0.1:<port>"}}.
    nlohmann::json urls() const;

    // Registers (or replaces) the handler of method + path on one host.
    // Paths are compared exactly (decoded, without query); a path ending in
    // "/*" takes every path under it that has no exact route (the longest
    // such prefix wins), for endpoints whose path carries values.
    void route(KVServerHost host, const std::string& method, const std::string& path, KVServerHandler handler);
    void removeRoute(KVServerHost host, const std::string& method, const std::string& path);
    // A route (exact path) whose handler reads a large body while it
    // arrives, so the server never holds it whole: the request it is given,
    // and the one recorded in requests(), have no body and no parts. Faults
    // apply as to any route. Replaces a plain route of the same key.
    void routeStreamingBody(KVServerHost host, const std::string& method, const std::string& path,
                            KVServerBodyHandler handler);

    // A fault for method + path on one host; "*" as method or path matches
    // any. A fault for the exact route wins over a wildcard one.
    void setFault(KVServerHost host, const std::string& method, const std::string& path, KVServerFault fault);
    void clearFault(KVServerHost host, const std::string& method, const std::string& path);
    void clearFaults();

    // Every request received, in arrival order.
    std::vector<KVServerRequest> requests() const;
    std::vector<KVServerRequest> requests(KVServerHost host, const std::string& path) const;
    void clearRequests();

    // Free-form state for handlers: one JSON object under a lock.
    nlohmann::json state(const std::string& key) const;  // null when unset
    void setState(const std::string& key, nlohmann::json value);
    void updateState(const std::function<void(nlohmann::json& all)>& update);

    // Back to a fresh server: routes (health check kept), faults, requests and state.
    void reset();

    // The servers' JSON envelope as a value; without a code, kQVNetSuccessCode
    // and the message "success".
    static nlohmann::json envelope(nlohmann::json data);
    static nlohmann::json envelope(nlohmann::json data, int code, const std::string& message = "success");

    struct Listener;

private:
    struct RouteKey {
        KVServerHost host;
        std::string method, path;
        auto operator<=>(const RouteKey&) const = default;
    };

    Options options_;
    mutable std::mutex mutex_;
    std::map<RouteKey, KVServerHandler> routes_;
    std::map<RouteKey, KVServerBodyHandler> streamingRoutes_;
    std::map<RouteKey, KVServerFault> faults_;
    std::vector<KVServerRequest> requests_;
    nlohmann::json state_ = nlohmann::json::object();
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::unique_ptr<KVServerConnections> connections_;
    std::unique_ptr<SSL_CTX, void (*)(SSL_CTX*)> tls_{nullptr, nullptr};
    bool running_ = false;
    KVTimeServer time_;

    std::mutex stopMutex_;
    std::condition_variable stopCondition_;
    bool stopping_ = false;

    void installHealthRoutes();
    void handle(KVServerHost host, bool https, const httplib::Request& request, httplib::Response& response,
                const KVServerBodyReader* body = nullptr);
    bool streamsBody(KVServerHost host, std::string_view head) const;
    std::optional<KVServerFault> faultFor(KVServerHost host, const std::string& method, const std::string& path) const;
};
