// The local server's own rules, which later suites rely on.
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <utility>

using namespace nettest;

TEST_F(NetTest, LocalServerRoutesFaultsAndState) {
    auto session = mainQueueSession();
    auto get = [&](KVServerHost host, const std::string& path) { return run(session, NSURLRequest(url(host, path))); };

    // Every host answers its health check; unknown paths are 404 pages.
    for (KVServerHost host : kKVServerHosts) {
        Outcome health = get(host, "/health");
        EXPECT_EQ(health.json()["data"]["host"], KVServerHostName(host));
        EXPECT_NE(server().port(host, true), server().port(host, false));
    }
    Outcome missing = get(KVServerHost::API, "/nothing");
    EXPECT_EQ(missing.status(), 404);
    EXPECT_EQ(missing.response->MIMEType(), "text/html");

    // Routes belong to one host; state persists between calls.
    server().route(KVServerHost::Pay, "POST", "/settle-api-server/anon/pay/requestPay",
                   [this](const KVServerRequest& r) {
                       server().updateState([&](nlohmann::json& all) { all["pays"] = all.value("pays", 0) + 1; });
                       return KVServerResponse::envelope({{"appId", r.params.find("appId")->second}});
                   });
    NSMutableURLRequest pay(url(KVServerHost::Pay, "/settle-api-server/anon/pay/requestPay"));
    pay.setHTTPMethod("POST");
    pay.setValue("application/x-www-form-urlencoded", "Content-Type");
    pay.setHTTPBody(bytes("appId=A1&inJson=%7B%7D"));
    EXPECT_EQ(run(session, pay).json()["data"]["appId"], "A1");
    NSMutableURLRequest wrongHost(pay);
    wrongHost.setURL(url(KVServerHost::API, "/settle-api-server/anon/pay/requestPay"));
    EXPECT_EQ(run(session, wrongHost).status(), 404);
    EXPECT_EQ(server().state("pays"), 1);

    // A fault on the exact route wins over a wildcard one on the host.
    KVServerFault down;
    down.httpStatus = 503;
    server().setFault(KVServerHost::H5, "*", "*", down);
    KVServerFault teapot;
    teapot.envelopeCode = 4820;
    server().setFault(KVServerHost::H5, "GET", "/health", teapot);
    EXPECT_EQ(get(KVServerHost::H5, "/anything").status(), 503);
    EXPECT_EQ(get(KVServerHost::H5, "/health").json()["code"], 4820);
    EXPECT_EQ(get(KVServerHost::CDN, "/health").status(), 200);

    // reset() forgets routes, faults, records and state, and keeps the health checks.
    server().reset();
    EXPECT_TRUE(server().requests().empty());
    EXPECT_TRUE(server().state("pays").is_null());
    EXPECT_EQ(get(KVServerHost::H5, "/health").status(), 200);
    NSMutableURLRequest again(pay);
    EXPECT_EQ(run(session, again).status(), 404);
}

// Paths that carry values: a route ending in "/*" takes the paths under it,
// the longest such prefix first, and never one that has its own route.
TEST_F(NetTest, LocalServerPrefixRoutesTakeThePathsUnderThem) {
    auto session = mainQueueSession();
    auto get = [&](const std::string& path) { return run(session, NSURLRequest(url(KVServerHost::CDN, path))); };
    auto answer = [](std::string name) {
        return [name](const KVServerRequest& r) { return KVServerResponse::envelope({{"by", name}, {"path", r.path}}); };
    };
    server().route(KVServerHost::CDN, "GET", "/list/*", answer("list"));
    server().route(KVServerHost::CDN, "GET", "/list/v3/*", answer("v3"));
    server().route(KVServerHost::CDN, "GET", "/list/v3/fixed", answer("exact"));

    EXPECT_EQ(get("/list/%E4%B8%8A%E6%B5%B7").json()["data"]["path"], "/list/上海");
    EXPECT_EQ(get("/list/a/b").json()["data"]["by"], "list");
    EXPECT_EQ(get("/list/v3/1/2").json()["data"]["by"], "v3");
    EXPECT_EQ(get("/list/v3/fixed").json()["data"]["by"], "exact");
    EXPECT_EQ(get("/list").status(), 404) << "the prefix itself is not under it";
    EXPECT_EQ(get("/lists/x").status(), 404);
    EXPECT_EQ(run(session, NSURLRequest(url(KVServerHost::API, "/list/x"))).status(), 404) << "one host only";
    server().reset();
}

namespace {

// Loopback clients that misbehave, on raw sockets.
int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

void sendText(int fd, const std::string& text) {
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), static_cast<ssize_t>(text.size()));
}

// Reads until the server closes the connection (true) or `seconds` pass
// (false, a failure: the passing path waits for the close only).
bool closedByServer(int fd, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
}

// Nothing to read and not closed, at this moment.
bool stillOpen(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Bytes a read took past the answer it returned (pipelined answers can
// arrive in one read), kept for the next read on that socket.
std::map<int, std::string>& unreadBytes() {
    static std::map<int, std::string> bytes;
    return bytes;
}

// Reads one answer with a Content-Length body, after any interim answers
// (each is counted in *interim).
std::string readAnswer(int fd, int* interim = nullptr) {
    std::string in = std::exchange(unreadBytes()[fd], std::string());
    char buffer[4096];
    auto more = [&] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) return false;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        in.append(buffer, static_cast<size_t>(n));
        return true;
    };
    for (;;) {
        size_t headEnd;
        while ((headEnd = in.find("\r\n\r\n")) == std::string::npos)
            if (!more()) return in;
        if (in.compare(0, 12, "HTTP/1.1 100") == 0) {
            if (interim) ++*interim;
            in.erase(0, headEnd + 4);
            continue;
        }
        const size_t field = in.find("Content-Length: ");
        const size_t length = field < headEnd ? std::stoul(in.substr(field + 16)) : 0;
        while (in.size() < headEnd + 4 + length)
            if (!more()) return in;
        unreadBytes()[fd] = in.substr(headEnd + 4 + length);
        return in.substr(0, headEnd + 4 + length);
    }
}

std::string bodyOf(const std::string& answer) {
    const size_t headEnd = answer.find("\r\n\r\n");
    return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
}

struct Sockets {
    std::vector<int> fds;
    ~Sockets() {
        for (int fd : fds) {
            unreadBytes().erase(fd);
            if (fd >= 0) ::close(fd);
        }
    }
};

}  // namespace

// A thousand clients that send half a request and stay hold no worker: a
// request of another client is answered while every one of them waits.
TEST_F(NetTest, LocalServerAnswersWhileAThousandClientsHoldHalfSentRequests) {
    KVLocalServer::Options options;
    options.connections.headerTimeoutMs = 120000;  // none of them runs out during the test
    options.connections.bodyTimeoutMs = 120000;
    KVLocalServer host(options);
    ASSERT_TRUE(host.start());
    Sockets slow;
    for (int i = 0; i < 1000; ++i) {
        // Half a head on plain HTTP, half a body, and TLS handshakes never begun.
        const bool tls = i % 10 == 9;
        const int fd = connectTo(host.port(KVServerHost::API, tls));
        ASSERT_GE(fd, 0) << i;
        slow.fds.push_back(fd);
        if (tls) continue;
        if (i % 2 == 0) sendText(fd, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        else sendText(fd, "POST /health HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n0123456789");
    }

    for (bool https : {true, false}) {
        Outcome health = run(mainQueueSession(), NSURLRequest(NSURL::URLWithString(host.baseURL(KVServerHost::API, https) + "/health")));
        EXPECT_EQ(health.status(), 200) << health.describe();
        EXPECT_EQ(health.json()["data"]["status"], "up");
    }
    size_t open = 0;
    for (int fd : slow.fds) open += stillOpen(fd);
    EXPECT_EQ(open, slow.fds.size()) << "the slow clients were only passed over, not dropped";
}

// Each way of holding a connection without finishing a request ends at its
// deadline, and a kept-alive connection ends once idle.
TEST_F(NetTest, LocalServerClosesConnectionsThatOutstayTheirDeadlines) {
    KVLocalServer::Options options;
    options.connections.headerTimeoutMs = 200;
    options.connections.bodyTimeoutMs = 200;
    options.connections.keepAliveMs = 200;
    KVLocalServer host(options);
    ASSERT_TRUE(host.start());
    const int http = host.port(KVServerHost::API, false), https = host.port(KVServerHost::API, true);
    struct Case {
        const char* what;
        int port;
        std::string sent;
        bool answeredFirst;  // a complete request, answered, then the connection idles
    } cases[] = {
        {"nothing sent", http, "", false},
        {"half a head", http, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n", false},
        {"a head sent a byte short", http, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r", false},
        {"half a body", http, "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\n01234", false},
        {"a chunked body never ended", http, "POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n",
         false},
        {"a TLS handshake never begun", https, "", false},
        {"half a TLS client hello", https, std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11), false},
        {"idle after an answer", http, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", true},
    };
    Sockets sockets;
    for (const Case& c : cases) {
        const int fd = connectTo(c.port);
        ASSERT_GE(fd, 0);
        sockets.fds.push_back(fd);
        if (!c.sent.empty()) sendText(fd, c.sent);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        if (cases[i].answeredFirst) EXPECT_NE(readAnswer(sockets.fds[i]).find("\"status\":\"up\""), std::string::npos);
        EXPECT_TRUE(closedByServer(sockets.fds[i]));
    }
    // The server itself is none the worse.
    const int fd = connectTo(http);
    sockets.fds.push_back(fd);
    sendText(fd, "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_NE(readAnswer(fd).find("HTTP/1.1 200 OK"), std::string::npos);
}

// Past the cap of connections held waiting, each new one closes the one
// that has waited longest; requests still get through.
TEST_F(NetTest, LocalServerHoldsAtMostItsCapOfWaitingConnections) {
    KVLocalServer::Options options;
    options.connections.maxWaitingConnections = 8;
    options.connections.headerTimeoutMs = 120000;
    KVLocalServer host(options);
    ASSERT_TRUE(host.start());
    const int port = host.port(KVServerHost::API, false);
    Sockets slow;
    for (int i = 0; i < 20; ++i) {
        slow.fds.push_back(connectTo(port));
        sendText(slow.fds.back(), "GET /health HTTP/1.1\r\n");
    }
    for (int i = 0; i < 12; ++i) EXPECT_TRUE(closedByServer(slow.fds[i])) << i;
    for (int i = 12; i < 20; ++i) EXPECT_TRUE(stillOpen(slow.fds[i])) << i;

    Outcome health = run(mainQueueSession(), NSURLRequest(NSURL::URLWithString(host.baseURL(KVServerHost::API) + "/health")));
    EXPECT_EQ(health.status(), 200) << health.describe();
    EXPECT_TRUE(closedByServer(slow.fds[12])) << "the new connection took the oldest one's place";
}

// Requests are handed on whole whichever way their body is framed, pipelined
// ones each get their answer, a client waiting to be told to go on is told
// once, and a streamed answer ends with its last chunk.
TEST_F(NetTest, LocalServerReadsBodiesFramedByLengthChunksAndExpectation) {
    server().route(KVServerHost::API, "POST", "/echo", [](const KVServerRequest& r) {
        return KVServerResponse::text(r.body);
    });
    const int port = server().port(KVServerHost::API, false);
    Sockets sockets;
    auto open = [&] {
        sockets.fds.push_back(connectTo(port));
        return sockets.fds.back();
    };

    int fd = open();
    sendText(fd, "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello"
                 "POST /echo HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n4;x=y\r\ndefg\r\n0\r\n\r\n");
    EXPECT_EQ(bodyOf(readAnswer(fd)), "hello");
    EXPECT_EQ(bodyOf(readAnswer(fd)), "abcdefg");

    fd = open();
    sendText(fd, "POST /echo HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
    char interim[64] = {};
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0);
    const ssize_t n = ::recv(fd, interim, sizeof interim - 1, 0);
    EXPECT_EQ(std::string(interim, n > 0 ? static_cast<size_t>(n) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    sendText(fd, "body");
    int more = 0;
    EXPECT_EQ(bodyOf(readAnswer(fd, &more)), "body");
    EXPECT_EQ(more, 0) << "told to go on a second time";

    // A streamed answer runs to its last chunk, and the connection serves on.
    server().route(KVServerHost::API, "GET", "/stream", [](const KVServerRequest&) {
        KVServerResponse r;
        r.chunks = [n = 0](std::string& out) mutable {
            out = "part" + std::to_string(++n) + ";";
            return n < 3;
        };
        return r;
    });
    fd = open();
    sendText(fd, "GET /stream HTTP/1.1\r\nHost: a\r\n\r\n");
    std::string streamed;
    while (streamed.find("\r\n0\r\n\r\n") == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        char buffer[4096];
        ssize_t got = 0;
        if (::poll(&ready, 1, 10000) <= 0 || (got = ::recv(fd, buffer, sizeof buffer, 0)) <= 0) break;
        streamed.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_NE(streamed.find("part3;"), std::string::npos) << streamed;
    EXPECT_NE(streamed.find("\r\n0\r\n\r\n"), std::string::npos) << streamed;
    sendText(fd, "POST /echo HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nagain");
    EXPECT_EQ(bodyOf(readAnswer(fd)), "again");

    // Two lengths that disagree, or a length beside chunks: no request at all.
    for (const char* smuggled : {"POST /echo HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                                 "POST /echo HTTP/1.1\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"}) {
        fd = open();
        sendText(fd, smuggled);
        EXPECT_TRUE(closedByServer(fd)) << smuggled;
    }
    EXPECT_EQ(server().requests(KVServerHost::API, "/echo").size(), 4u);
}
