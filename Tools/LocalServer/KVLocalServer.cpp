/*
 * Runs the listeners and turns each parsed request into an answer. start binds the sockets and
 * hands them to KVServerConnections with callbacks: streamsBody tells whether a route reads its
 * own body, and the two readers parse requests and end in handle. handle records the request and
 * copies its route and fault under mutex_, then answers with the lock released, so handlers may
 * call back into the server. stopMutex_ guards only stopping_, which lets delays and chunked
 * answers notice a stop without the main lock.
 */
#include "LocalServer/KVLocalServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <unistd.h>
#include <strings.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>

#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"
#include "certs/KVTestCertificates.h"

namespace {

constexpr int kListenBacklog = 512;

// Used for the error page and for plain status faults. A status not listed still gets a text: 418
// becomes "418 Error" on the page.
const char* reason(int status) {
    switch (status) {
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return "Error";
    }
}

std::string htmlErrorPage(int status) {
    std::string title = std::to_string(status) + " " + reason(status);
    return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title +
           "</h1></center>\r\n<hr><center>server</center>\r\n</body>\r\n</html>\r\n";
}

}  // namespace

// ---------------------------------------------------------------- listeners

namespace {

// The request reader and router of one listener. Connections are the
// server's own (KVServerConnections): a request reaches the reader only
// once all of it has arrived.
class RequestReader : public httplib::Server {
public:
    // The library ends a streamed answer early once it believes its own
    // listening socket closed, which it never opens here: it is shown the
    // listener's socket while serving, and none once stopping.
    void open(int listeningSocket) { svr_sock_ = listeningSocket; }
    void shutDown() { svr_sock_ = INVALID_SOCKET; }

    // Returns whether the connection may carry another request: the answer must have been written
    // and the client must not have asked to close. closeConnection makes the library announce the
    // close in its answer.
    bool serve(httplib::Stream& stream, bool closeConnection) {
        bool closedByClient = false;
        const bool written = process_request(stream, closeConnection, closedByClient, {});
        return written && !closedByClient;
    }
};

// A listening socket on 127.0.0.1:port (0: an ephemeral one); -1 on failure.
int listenOn(int port, int& boundPort) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Lets a fixed port be bound again soon after a stop, while old connections still linger in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname runs after bind because only then is an ephemeral port known; it overwrites
    // address with the port the kernel chose.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, kListenBacklog) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    boundPort = ntohs(address.sin_port);
    return fd;
}

// The HTTPS listeners' certificate and key; nullptr when they cannot be loaded.
SSL_CTX* serverTLSContext(const std::string& certificate, const std::string& key) {
    // The caller owns the returned context. Loading also fails when the key does not belong to the
    // certificate, so a mismatch shows up in start and not at the first handshake.
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (!context) return nullptr;
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    // Answers are written in pieces that may wait on a slow reader.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        return nullptr;
    }
    return context;
}

}  // namespace

// One port of one host. The endpoints given to KVServerConnections hold raw pointers to both
// readers, so a Listener must outlive the connections' work.
struct KVLocalServer::Listener {
    KVServerHost host;
    bool https;
    std::unique_ptr<RequestReader> reader;
    std::unique_ptr<RequestReader> streamingReader;  // requests of streaming-body routes
    int port = -1;
};

KVLocalServer::KVLocalServer() : KVLocalServer(Options{}) {}

KVLocalServer::KVLocalServer(Options options) : options_(std::move(options)) {
    if (options_.certificatePath.empty()) options_.certificatePath = KVTestServerCertificatePEM;
    if (options_.privateKeyPath.empty()) options_.privateKeyPath = KVTestServerPrivateKey;
    // The worker count is a product with this number, so zero would leave nobody to answer.
    if (options_.threadsPerListener == 0) options_.threadsPerListener = 1;
    installHealthRoutes();
}

KVLocalServer::~KVLocalServer() {
    stop();
}

nlohmann::json KVLocalServer::envelope(nlohmann::json data) {
    return envelope(std::move(data), kQVNetSuccessCode);
}

nlohmann::json KVLocalServer::envelope(nlohmann::json data, int code, const std::string& message) {
    return {{"code", code}, {"message", message}, {"data", std::move(data)}};
}

// Writes routes_ without locking: the constructor calls it before other threads can know the
// object, and reset calls it with mutex_ already held. Locking here would block reset on itself.
void KVLocalServer::installHealthRoutes() {
    for (KVServerHost host : kKVServerHosts) {
        routes_[{host, "GET", "/health"}] = [host](const KVServerRequest&) {
            return KVServerResponse::envelope({{"host", KVServerHostName(host)}, {"status", "up"}});
        };
    }
}

// Holds mutex_ throughout. A request that arrives early waits in streamsBody or handle until
// everything is set up. Calling it on a running server changes nothing and returns true.
bool KVLocalServer::start() {
    std::lock_guard lock(mutex_);
    if (running_) return true;
    {
        // An earlier stop leaves stopping_ set; without this, pause would return at once and
        // chunked answers would break off after a restart.
        std::lock_guard stopLock(stopMutex_);
        stopping_ = false;
    }
    // The context is kept across stop and start, so the files are read once. After a failed load
    // tls_ stays null and the next start tries again.
    if (!tls_) tls_ = {serverTLSContext(options_.certificatePath, options_.privateKeyPath), SSL_CTX_free};
    if (!tls_) return false;
    std::vector<KVServerConnections::Endpoint> endpoints;
    // Undoes a partial start. It closes the sockets itself because connections_ does not have them
    // yet, so it must not be used after endpoints has been moved away.
    auto fail = [&] {
        for (auto& e : endpoints) ::close(e.socket);
        listeners_.clear();
        return false;
    };
    int index = 0;
    for (KVServerHost host : kKVServerHosts) {
        for (bool https : {true, false}) {
            auto l = std::make_unique<Listener>();
            l->host = host;
            l->https = https;
            l->reader = std::make_unique<RequestReader>();
            // Connections are kept alive, as the brand's servers keep them:
            // clients pay for a TCP and TLS handshake once, not per request.
            // These two only go into the answers' Keep-Alive header; the
            // connections themselves keep the limits.
            l->reader->set_keep_alive_max_count(options_.connections.maxRequestsPerConnection);
            // The header counts whole seconds: 15000 ms gives 15, while 500 ms would round down to
            // 0 and is raised to 1.
            l->reader->set_keep_alive_timeout(std::max<time_t>(1, options_.connections.keepAliveMs / 1000));
            auto handler = [this, host, https](const httplib::Request& req, httplib::Response& res) {
                handle(host, https, req, res);
            };
            // The library's own routing is bypassed: each path goes to handle, which looks it up
            // in routes_, so routes can change while the server runs. The library passes HEAD to
            // the Get handler.
            const std::string any = ".*";
            l->reader->Get(any, handler).Post(any, handler).Put(any, handler).Patch(any, handler);
            l->reader->Delete(any, handler).Options(any, handler);
            // Streaming-body routes: the body stays in the connection until
            // the route's handler reads it.
            l->streamingReader = std::make_unique<RequestReader>();
            auto streaming = [this, host, https](const httplib::Request& req, httplib::Response& res,
                                                 const httplib::ContentReader& content) {
                // The lambdas refer to content and req on the library's stack, so a handler must
                // finish reading before it returns and must not keep the reader.
                KVServerBodyReader body;
                body.read = [&content](const KVServerBodyReader::Data& data) {
                    return content([&data](const char* bytes, size_t length) { return data(bytes, length); });
                };
                body.readParts = [&content, &req](const KVServerBodyReader::PartStart& start,
                                                  const KVServerBodyReader::Data& data) {
                    // Returns false without touching the body, so a handler can tell that the
                    // request is not multipart.
                    if (!req.is_multipart_form_data()) return false;
                    return content(
                        [&start](const httplib::MultipartFormData& file) {
                            // The content field stays empty here; the part's bytes arrive through
                            // data afterwards.
                            return start({file.name, file.filename, file.content_type, ""});
                        },
                        [&data](const char* bytes, size_t length) { return data(bytes, length); });
                };
                handle(host, https, req, res, &body);
            };
            // Streaming routes are served for these three methods only.
            l->streamingReader->Post(any, streaming).Put(any, streaming).Patch(any, streaming);
            // With base port 9000, the host at index 1 gets 9002 for HTTPS and 9003 for HTTP.
            // Without a base port each listener asks for port 0 and the kernel picks one.
            const int port = options_.basePort > 0 ? options_.basePort + 2 * index + (https ? 0 : 1) : 0;
            const int socket = listenOn(port, l->port);
            if (socket < 0) return fail();
            l->reader->open(socket);
            l->streamingReader->open(socket);
            // A null context marks a plain HTTP endpoint. The reader pointers stay good when l is
            // moved into listeners_, since only the unique_ptr moves and not the Listener.
            endpoints.push_back({socket, https ? tls_.get() : nullptr,
                                 [reader = l->reader.get()](httplib::Stream& stream, bool closeConnection) {
                                     return reader->serve(stream, closeConnection);
                                 },
                                 [this, host](std::string_view head) { return streamsBody(host, head); },
                                 [reader = l->streamingReader.get()](httplib::Stream& stream, bool closeConnection) {
                                     return reader->serve(stream, closeConnection);
                                 }});
            listeners_.push_back(std::move(l));
        }
        ++index;
    }
    // Started while the sockets still belong to this function, so that fail can release them if
    // the time server does not come up.
    if (!time_.start(options_.basePort > 0 ? options_.basePort : 0)) return fail();
    // The workers are sized for all listeners together: ten listeners with 8 threads each make 80.
    connections_ = std::make_unique<KVServerConnections>(options_.connections,
                                                         options_.threadsPerListener * listeners_.size());
    connections_->start(std::move(endpoints));
    running_ = true;
    return true;
}

// Takes the connections and listeners out under mutex_ but shuts them down without it. Handlers
// still running may need that lock for state or pending lookups, and waiting for them while
// holding it would deadlock.
void KVLocalServer::stop() {
    std::unique_ptr<KVServerConnections> connections;
    std::vector<std::unique_ptr<Listener>> listeners;
    {
        std::lock_guard lock(mutex_);
        if (!running_) return;
        running_ = false;
        connections.swap(connections_);
        listeners.swap(listeners_);
    }
    {
        std::lock_guard stopLock(stopMutex_);
        // Set under the mutex that pause waits with; otherwise a pause that had just tested the
        // flag could miss the notification and sleep its full time.
        stopping_ = true;
    }
    stopCondition_.notify_all();
    // Listeners and waiting connections close; answers being written end.
    for (auto& l : listeners) {
        // With no socket to show, the library ends streamed answers at its next check.
        l->reader->shutDown();
        l->streamingReader->shutDown();
    }
    // Has to come before the listeners go out of scope, because the endpoints still point at their
    // readers.
    connections->stop();
    time_.stop();
}

std::string KVLocalServer::timeHost() const {
    const int port = time_.port();
    return port > 0 ? "127.0.0.1:" + std::to_string(port) : std::string();
}

// Takes no lock itself, as port locks the non-recursive mutex_ for each URL. Call it after start:
// on a stopped server port gives -1, and the URLs end in ":-1".
nlohmann::json KVLocalServer::urls() const {
    nlohmann::json urls = nlohmann::json::object();
    for (KVServerHost host : kKVServerHosts) {
        urls[KVServerHostName(host)] = {{"https", baseURL(host, true)}, {"http", baseURL(host, false)}};
    }
    urls["time"] = {{"sntp", timeHost()}};
    return urls;
}

bool KVLocalServer::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

int KVLocalServer::port(KVServerHost host, bool https) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : listeners_) {
        if (l->host == host && l->https == https) return l->port;
    }
    return -1;
}

std::string KVLocalServer::baseURL(KVServerHost host, bool https) const {
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port(host, https));
}

// ---------------------------------------------------------------- routes, faults, records

void KVLocalServer::route(KVServerHost host, const std::string& method, const std::string& path,
                          KVServerHandler handler) {
    std::lock_guard lock(mutex_);
    // handle works on a copy of the handler, so replacing one while it is running does not disturb
    // that request.
    routes_[{host, method, path}] = std::move(handler);
}

void KVLocalServer::removeRoute(KVServerHost host, const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    // Clears both maps, so the caller need not know which kind of route was registered.
    routes_.erase({host, method, path});
    streamingRoutes_.erase({host, method, path});
}

void KVLocalServer::routeStreamingBody(KVServerHost host, const std::string& method, const std::string& path,
                                       KVServerBodyHandler handler) {
    std::lock_guard lock(mutex_);
    routes_.erase({host, method, path});
    streamingRoutes_[{host, method, path}] = std::move(handler);
}

bool KVLocalServer::streamsBody(KVServerHost host, std::string_view head) const {
    // "METHOD SP target SP version": the route is found by method and the
    // decoded path, as the request reader will find it.
    const size_t methodEnd = head.find(' ');
    // A head without a complete request line is left to the plain reader.
    if (methodEnd == std::string_view::npos) return false;
    const size_t targetEnd = head.find_first_of(" \r\n", methodEnd + 1);
    if (targetEnd == std::string_view::npos) return false;
    std::string_view target = head.substr(methodEnd + 1, targetEnd - methodEnd - 1);
    // Without a "?", find gives npos and substr keeps the whole target.
    target = target.substr(0, target.find('?'));
    // The false leaves "+" as it is. For "POST /a%20b?x=1 HTTP/1.1" the lookup uses POST and "/a
    // b".
    const std::string path = httplib::detail::decode_url(std::string(target), false);
    std::lock_guard lock(mutex_);
    // Only an exact key counts here: wildcard paths are not tried, unlike for plain routes.
    return streamingRoutes_.count({host, std::string(head.substr(0, methodEnd)), path}) > 0;
}

void KVLocalServer::setFault(KVServerHost host, const std::string& method, const std::string& path,
                             KVServerFault fault) {
    std::lock_guard lock(mutex_);
    faults_[{host, method, path}] = std::move(fault);
}

void KVLocalServer::clearFault(KVServerHost host, const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase({host, method, path});
}

void KVLocalServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<KVServerFault> KVLocalServer::faultFor(KVServerHost host, const std::string& method,
                                                     const std::string& path) const {
    for (const RouteKey& key : {RouteKey{host, method, path}, RouteKey{host, "*", path}, RouteKey{host, method, "*"},
                                RouteKey{host, "*", "*"}}) {
        if (auto it = faults_.find(key); it != faults_.end()) return it->second;
    }
    return std::nullopt;
}

std::vector<KVServerRequest> KVLocalServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<KVServerRequest> KVLocalServer::requests(KVServerHost host, const std::string& path) const {
    std::lock_guard lock(mutex_);
    std::vector<KVServerRequest> out;
    for (const auto& r : requests_) {
        // The path is the decoded one without the query, so "/a?x=1" is found under "/a".
        if (r.host == host && r.path == path) out.push_back(r);
    }
    return out;
}

void KVLocalServer::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

nlohmann::json KVLocalServer::state(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = state_.find(key);
    // Returns a copy, so changing it does not alter the server; use updateState to read and write
    // in one step.
    return it == state_.end() ? nlohmann::json() : *it;
}

void KVLocalServer::setState(const std::string& key, nlohmann::json value) {
    std::lock_guard lock(mutex_);
    state_[key] = std::move(value);
}

void KVLocalServer::updateState(const std::function<void(nlohmann::json& all)>& update) {
    std::lock_guard lock(mutex_);
    // The callback runs with mutex_ held, and the mutex is not recursive: it must not call state,
    // route or other locking methods of this server, nor keep references into the object.
    update(state_);
}

void KVLocalServer::reset() {
    std::lock_guard lock(mutex_);
    routes_.clear();
    streamingRoutes_.clear();
    // Must follow the clearing of routes_, or the health checks would be lost with the rest. The
    // listeners keep running throughout.
    installHealthRoutes();
    faults_.clear();
    requests_.clear();
    state_ = nlohmann::json::object();
}

void KVLocalServer::pause(int ms) {
    std::unique_lock lock(stopMutex_);
    // The predicate covers spurious wake-ups and a stop that came before the wait, in which case
    // it returns at once.
    stopCondition_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_; });
}

// ---------------------------------------------------------------- serving

void KVLocalServer::handle(KVServerHost host, bool https, const httplib::Request& req, httplib::Response& res,
                           const KVServerBodyReader* body) {
    KVServerRequest request;
    request.host = host;
    request.https = https;
    request.method = req.method;
    request.path = req.path;
    // query keeps the raw text after the "?", while params holds the decoded pairs.
    if (auto q = req.target.find('?'); q != std::string::npos) request.query = req.target.substr(q + 1);
    request.params.insert(req.params.begin(), req.params.end());
    request.headers.insert(req.headers.begin(), req.headers.end());
    request.body = req.body;
    for (const auto& [name, file] : req.files) {
        request.parts.push_back({file.name, file.filename, file.content_type, file.content});
    }

    KVServerHandler handler;
    std::optional<KVServerFault> fault;
    {
        std::lock_guard lock(mutex_);
        // Recorded before the lookup and before any fault, so requests that end in a 404, a delay
        // or a dropped connection can be read back too.
        requests_.push_back(request);
        // HEAD is answered by the GET route, without the body.
        std::string method = req.method == "HEAD" ? "GET" : req.method;
        if (body) {
            // The lookup is repeated because the route may have been removed since streamsBody
            // chose this reader; then handler stays empty and the answer is a 404. The body
            // pointer is good only until handle returns.
            if (auto it = streamingRoutes_.find({host, method, req.path}); it != streamingRoutes_.end())
                handler = [streamed = it->second, body](const KVServerRequest& r) { return streamed(r, *body); };
        } else if (auto it = routes_.find({host, method, req.path}); it != routes_.end()) {
            handler = it->second;
        } else {
            // Length of the best pattern so far. Patterns no longer than it are skipped, so the
            // longest prefix wins whatever the map's order.
            size_t longest = 0;
            for (const auto& [key, candidate] : routes_) {
                const std::string& path = key.path;
                if (key.host != host || key.method != method || path.size() < 2 || path.size() <= longest ||
                    path.compare(path.size() - 2, 2, "/*") != 0) {
                    continue;
                }
                if (req.path.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0) {
                    handler = candidate;
                    longest = path.size();
                }
            }
        }
        // Uses the original method, so a HEAD request gets faults set for "HEAD" or "*", not those
        // for GET.
        fault = faultFor(host, req.method, req.path);
    }

    // Waits without mutex_, so other requests go on meanwhile. A fault with only a delay then goes
    // on to the normal handler.
    if (fault && fault->delayMs > 0) pause(fault->delayMs);

    if (fault && fault->closeConnection) {
        // Headers promise a body that never comes: the client sees the
        // connection drop.
        res.status = 200;
        res.set_content_provider(1024, "application/json", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }

    KVServerResponse answer;
    // These faults replace the handler, which is then not called. Delay and Date faults alone
    // leave its answer in place.
    bool faultAnswers = fault && (fault->httpStatus || fault->envelopeCode || fault->malformedJSON ||
                                  fault->emptyBody || fault->htmlErrorPage);
    if (faultAnswers) {
        // Unless the fault names a status, the broken or error body travels with HTTP 200. If
        // several kinds are set, the first branch below wins.
        answer.status = fault->httpStatus.value_or(200);
        if (fault->htmlErrorPage) {
            // An HTML page without a status poses as a gateway error, so 502 replaces the 200
            // chosen above.
            if (!fault->httpStatus) answer.status = 502;
            answer = KVServerResponse::text(htmlErrorPage(answer.status), "text/html", answer.status);
        } else if (fault->envelopeCode) {
            // Only the body is taken over, so a status set by the fault stays in force.
            answer.body = KVServerResponse::envelope(nullptr, *fault->envelopeCode, fault->envelopeMessage).body;
        } else if (fault->malformedJSON) {
            // The JSON breaks off inside an array, after a success code: a client that trusts the
            // code before parsing to the end is caught out.
            answer.body =
                R"({"code":)" + std::to_string(kQVNetSuccessCode) + R"(,"message":"success","data":{"items":[1,2,)";
        } else if (fault->emptyBody) {
            answer.body.clear();
        } else {
            // Only a status was given: 503 is sent with the text "Service Unavailable".
            answer = KVServerResponse::text(reason(answer.status), "text/plain;charset=UTF-8", answer.status);
        }
    } else if (handler) {
        // No lock is held here, so the handler may use state, updateState and pause. Several
        // workers can run the same handler at once.
        answer = handler(request);
    } else {
        answer = KVServerResponse::text(htmlErrorPage(404), "text/html", 404);
    }

    res.status = answer.status;
    bool dateGiven = false;
    for (const auto& [name, value] : answer.headers) {
        // The library's header map allows repeated names, so an answer can send a field more than
        // once.
        res.headers.emplace(name, value);
        if (strcasecmp(name.c_str(), "Date") == 0) dateGiven = true;
    }
    if (fault && fault->removeDateHeader) {
        res.headers.erase("Date");
    } else if (fault && fault->dateHeader) {
        // set_header adds a field and does not replace one, so a Date from the handler must go
        // first or two would be sent.
        res.headers.erase("Date");
        res.set_header("Date", *fault->dateHeader);
    } else if (!dateGiven) {
        res.set_header("Date", kvserver::httpDate(kvserver::realNowMs()));
    }
    if (answer.chunks) {
        res.set_chunked_content_provider(
            answer.contentType, [this, produce = std::move(answer.chunks)](size_t, httplib::DataSink& sink) {
                std::string piece;
                // produce fills piece and returns whether more will follow; a final piece returned
                // with false is still sent before done.
                bool more = produce(piece);
                {
                    // Checked after produce, which may have sat in a pause that the stop cut
                    // short. Returning false ends the answer without its closing chunk, so the
                    // client can tell that it is incomplete.
                    std::lock_guard stopLock(stopMutex_);
                    if (stopping_) return false;
                }
                // A zero-length chunk would mark the end of the body, so an empty piece is skipped
                // and the library asks again.
                if (!piece.empty() && !sink.write(piece.data(), piece.size())) return false;
                if (!more) sink.done();
                return true;
            });
        return;
    }
    // For a HEAD request the library sends the headers this sets but leaves out the body.
    res.set_content(answer.body, answer.contentType);
}
