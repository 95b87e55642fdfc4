// Sessions and tasks against the local server over real loopback HTTP(S).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "Foundation/NSNotificationCenter.h"
#include "NetTestSupport.h"
#include "support/TestSupport.h"

using namespace nettest;

namespace {

// Accepts one connection on 127.0.0.1, keeps the request's bytes as sent and
// answers 204. Shows what goes on the wire where a server library would tidy
// it up (it drops fields with empty values, for one).
class RawListener {
public:
    // The socket is already listening when the constructor returns, so a client may connect before
    // the thread reaches accept; the kernel holds the connection in the backlog until then.
    RawListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so sin_port is 0 and bind lets the system pick a free port. getsockname then
        // reads the chosen port back into the same struct.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        ::listen(fd_, 1);
        // Started last: by now fd_ and port_ are set and the socket listens, so the thread needs
        // no lock to read them.
        thread_ = std::thread([this] {
            // Blocks until a client connects or the destructor shuts the listening socket down. In
            // the second case accept fails, and the thread ends with request_ still empty.
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // Reads up to the blank line that ends the header and does not wait for a body. The
            // search covers the whole text collected so far, so a terminator split over two recv
            // calls is still found. A closed connection or an error ends the loop with what has
            // arrived.
            while (request_.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                request_.append(buf, static_cast<size_t>(n));
            }
            // A 204 has no body, so this header block is the whole response. The send below uses
            // sizeof minus one to keep the string's terminating NUL off the wire.
            const char reply[] = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
            ::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
            ::close(c);
        });
    }
    // The shutdown has to come before the join: it wakes a thread still waiting in accept when no
    // client ever came, and without it the join would not return.
    ~RawListener() {
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        // Destroying a std::thread that is still joinable ends the process, so the join is needed
        // even when the thread has long finished.
        thread_.join();
    }
    int port() const { return port_; }
    const std::string& request() const { return request_; }  // read after the task has completed

private:
    int fd_ = -1;
    int port_ = 0;
    // Filled by thread_ without a lock. The reply goes out only after the last append, so once a
    // client has its response this text no longer changes.
    std::string request_;
    std::thread thread_;
};

// Counts what a session tells its delegate. The fields are atomic because the callbacks run on the
// session's delegate queue, which need not be the thread that reads the numbers.
class RecordingDelegate : public NSURLSessionDelegate {
public:
    std::atomic<int64_t> lastTotalSent{0};
    std::atomic<int64_t> expectedToSend{0};
    std::atomic<int64_t> summedSent{0};
    std::atomic<int> completed{0};
    std::atomic<int> invalidated{0};

    void didSendBodyData(const std::shared_ptr<NSURLSession>&, const std::shared_ptr<NSURLSessionTask>&,
                         int64_t bytesSent, int64_t totalBytesSent, int64_t totalBytesExpectedToSend) override {
        // Adds up the increments, while lastTotalSent is overwritten with the session's own
        // running total. The two agree at the end only if no increment was left out or reported
        // twice.
        summedSent += bytesSent;
        lastTotalSent = totalBytesSent;
        expectedToSend = totalBytesExpectedToSend;
    }
    void didCompleteWithError(const std::shared_ptr<NSURLSession>&, const std::shared_ptr<NSURLSessionTask>&,
                              const NSErrorPtr&) override {
        ++completed;
    }
    // Adds up over all sessions that share this delegate, so a test using it for two sessions
    // expects 1 after the first invalidation and 2 after the second.
    void didBecomeInvalidWithError(const std::shared_ptr<NSURLSession>&, const NSErrorPtr&) override { ++invalidated; }
};

}  // namespace

TEST_F(NetTest, JSONRoundTripOverHTTPSAndHTTP) {
    server().route(KVServerHost::API, "GET", "/xhr/front/items", [](const KVServerRequest& r) {
        // The result of find is dereferenced unchecked, so this route must only be asked with a
        // page parameter. The token is looked up as qv-token though the request sets QV-Token,
        // which needs a lookup that ignores case.
        auto res =
            KVServerResponse::envelope({{"page", r.params.find("page")->second}, {"token", r.header("qv-token")}});
        res.headers.emplace_back("X-Server-Tag", "blue");
        return res;
    });
    server().route(KVServerHost::API, "POST", "/xhr/front/items",
                   [](const KVServerRequest& r) { return KVServerResponse::envelope(r.json()); });

    for (bool https : {true, false}) {
        SCOPED_TRACE(https ? "https" : "http");
        // Both passes use the same paths. Without clearing, the second pass would find four
        // recorded requests where the check below wants exactly two, the GET first and the POST
        // second.
        server().clearRequests();
        auto session = mainQueueSession();

        NSMutableURLRequest get(url(KVServerHost::API, "/xhr/front/items?page=2", https));
        get.setValue("t-123", "QV-Token");
        Outcome got = run(session, get);
        ASSERT_EQ(got.error, nullptr) << got.describe();
        EXPECT_EQ(got.status(), 200);
        EXPECT_EQ(got.json()["code"], 2000);
        // Query parameters reach the handler as text, so page=2 comes back as the string "2" and
        // not as a number.
        EXPECT_EQ(got.json()["data"], (nlohmann::json{{"page", "2"}, {"token", "t-123"}}));
        // The server sent X-Server-Tag. This line and the next ask in a different case, so both
        // the lookup function and the map of all fields have to ignore the case of field names.
        EXPECT_EQ(got.response->valueForHTTPHeaderField("x-server-tag"), "blue");
        EXPECT_EQ(got.response->allHeaderFields().count("CONTENT-TYPE"), 1u);
        EXPECT_EQ(got.response->MIMEType(), "application/json");
        EXPECT_EQ(got.response->textEncodingName(), "UTF-8");
        EXPECT_EQ(got.response->URL()->absoluteString(),
                  url(KVServerHost::API, "/xhr/front/items?page=2", https)->absoluteString());

        NSMutableURLRequest post(url(KVServerHost::API, "/xhr/front/items", https));
        post.setHTTPMethod("POST");
        post.setValue("application/json", "Content-Type");
        std::string body = R"({"shopId":"S-1","items":[{"sku":"a","count":2}],"note":"中文"})";
        post.setHTTPBody(bytes(body));
        Outcome posted = run(session, post);
        ASSERT_EQ(posted.error, nullptr) << posted.describe();
        // Compares parsed values, so key order and spacing in the echoed JSON do not matter. The
        // exact bytes, non-ASCII text included, are compared further down against what the server
        // recorded.
        EXPECT_EQ(posted.json()["data"], nlohmann::json::parse(body));

        auto seen = server().requests(KVServerHost::API, "/xhr/front/items");
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].https, https);
        EXPECT_EQ(seen[0].query, "page=2");
        EXPECT_EQ(seen[1].method, "POST");
        EXPECT_EQ(seen[1].body, body);
        EXPECT_EQ(seen[1].header("Content-Type"), "application/json");
        // With an Expect: 100-continue field a client holds its body back until the server sends
        // an interim response, which costs a round trip or a wait on each POST.
        EXPECT_FALSE(seen[1].hasHeader("Expect"));
    }
}

TEST_F(NetTest, HeaderLinesOnTheWire) {
    // Answers a single connection, so this test can make only one request. Plain HTTP keeps the
    // bytes readable.
    RawListener raw;
    auto config = NSURLSessionConfiguration::defaultSessionConfiguration();
    NSMutableURLRequest request(NSURL::URLWithString("http://127.0.0.1:" + std::to_string(raw.port()) + "/p?q=1"));
    request.setValue("", "QV-Token");                     // an empty value is sent, not dropped
    request.setValue("bad\r\nX-Injected: 1", "QV-Note");  // a field that would smuggle in another is not sent
    // run comes back with the finished outcome, so the listener's text is complete when it is read
    // below.
    Outcome o = run(mainQueueSession(config), request);
    EXPECT_EQ(o.status(), 204);
    const std::string& wire = raw.request();
    EXPECT_TRUE(wire.starts_with("GET /p?q=1 HTTP/1.1\r\n")) << wire;
    // The pattern has the line end directly after the colon, so even a single space in place of
    // the value would fail the check.
    EXPECT_NE(wire.find("\r\nQV-Token:\r\n"), std::string::npos) << wire;
    // Together with the next line this rules out both ways of passing the field on: as two lines,
    // or as one line with the line break taken out. The whole field has to be missing.
    EXPECT_EQ(wire.find("QV-Note"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("X-Injected"), std::string::npos) << wire;
    EXPECT_EQ(wire.find("Expect:"), std::string::npos) << wire;
}

TEST_F(NetTest, ConfigurationHeadersYieldToTheRequestsOwn) {
    server().route(KVServerHost::API, "GET", "/h",
                   [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
    auto config = pinnedConfiguration();
    // Two fields with different fates: the request sets the first one itself, so its value must
    // win, while User-Agent has no counterpart in the request and must arrive as configured.
    config->setHTTPAdditionalHeaders({{"QV-APP-Version", "1.0"}, {"User-Agent", "iOS;16.0;Apple;iPhone"}});
    NSMutableURLRequest request(url(KVServerHost::API, "/h"));
    // Spelled in lower case on purpose of the check: the override has to match the configuration's
    // field without regard to case, otherwise both would be sent and the count below would be 2.
    request.setValue("2.0", "qv-app-version");
    run(mainQueueSession(config), request);
    auto seen = server().requests(KVServerHost::API, "/h");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("QV-APP-Version"), "2.0");
    EXPECT_EQ(seen[0].headers.count("QV-APP-Version"), 1u);
    EXPECT_EQ(seen[0].header("User-Agent"), "iOS;16.0;Apple;iPhone");
}

// What a failing server sends reaches the caller as it is: an HTTP error is a
// completed transfer, not an error of the session.
TEST_F(NetTest, ServerFaultsArriveUnchanged) {
    // One row per kind of fault. The loop checks the absence of an error, the status and the MIME
    // type for each row; check looks at what is particular to that row.
    struct Case {
        const char* name;
        KVServerFault fault;
        long status;
        std::string mime;
        std::function<void(const Outcome&)> check;
    };
    KVServerFault envelope500;
    // The HTTP status and the envelope's code are independent: this case has 500 on the status
    // line and 5000 in the JSON. The logout case further down sets only the envelope, so its 4011
    // arrives inside a 200.
    envelope500.httpStatus = 500;
    envelope500.envelopeCode = 5000;
    envelope500.envelopeMessage = "系统繁忙";
    KVServerFault html;
    // No status is set here, yet the case expects 502 and text/html: the flag alone brings both.
    html.htmlErrorPage = true;
    KVServerFault malformed;
    malformed.malformedJSON = true;
    KVServerFault empty;
    empty.emptyBody = true;
    KVServerFault dated;
    dated.dateHeader = "Tue, 01 Jan 2030 00:00:00 GMT";
    KVServerFault undated;
    undated.removeDateHeader = true;
    KVServerFault logout;
    logout.envelopeCode = 4011;
    logout.envelopeMessage = "请重新登录";
    std::vector<Case> cases = {
        {"envelope in a 500", envelope500, 500, "application/json",
         [](const Outcome& o) {
             // The route itself answers with {"ok": true}, but data is null here, so an envelope
             // fault replaces the handler's data as well as its code and message.
             EXPECT_EQ(o.json(), (nlohmann::json{{"code", 5000}, {"message", "系统繁忙"}, {"data", nullptr}}));
         }},
        {"html page", html, 502, "text/html",
         [](const Outcome& o) { EXPECT_NE(text(o.data).find("502 Bad Gateway"), std::string::npos); }},
        {"malformed json", malformed, 200, "application/json",
         [](const Outcome& o) { EXPECT_TRUE(o.json().is_discarded()); }},
        {"empty body", empty, 200, "application/json",
         [](const Outcome& o) { EXPECT_TRUE(o.data && o.data->empty()); }},
        {"date override", dated, 200, "application/json",
         [](const Outcome& o) {
             EXPECT_EQ(o.response->valueForHTTPHeaderField("Date"), "Tue, 01 Jan 2030 00:00:00 GMT");
             // The parsed value is in seconds since 1970. From there to 1 January 2030 are 60
             // years of 365 days plus 15 leap days, 21915 days in all, and 21915 * 86400 =
             // 1893456000.
             EXPECT_EQ(KVParseHTTPDate(*o.response->valueForHTTPHeaderField("Date")), 1893456000.0);
         }},
        {"date removed", undated, 200, "application/json",
         [](const Outcome& o) { EXPECT_FALSE(o.response->valueForHTTPHeaderField("Date").has_value()); }},
        {"envelope code", logout, 200, "application/json", [](const Outcome& o) { EXPECT_EQ(o.json()["code"], 4011); }},
    };
    server().route(KVServerHost::API, "GET", "/f", [](const KVServerRequest&) {
        return KVServerResponse::envelope({{"ok", true}});
    });
    auto session = mainQueueSession();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case relies on this replacing the previous fault for /f: after the html case with
        // its 502, the malformed case expects a 200 again.
        server().setFault(KVServerHost::API, "GET", "/f", c.fault);
        Outcome o = run(session, NSURLRequest(url(KVServerHost::API, "/f")));
        // A failed ASSERT leaves the whole test, not just this round of the loop, so later cases
        // do not run. It keeps the lines below from using a response that is not there.
        ASSERT_EQ(o.error, nullptr) << o.describe();
        ASSERT_NE(o.response, nullptr);
        EXPECT_EQ(o.status(), c.status);
        EXPECT_EQ(o.response->MIMEType(), c.mime);
        c.check(o);
    }
    // The real server sends its date when no fault says otherwise.
    server().clearFaults();
    // The fallback keeps a missing Date from being dereferenced; the parser then has to yield no
    // value, and the check fails in the normal way.
    Outcome plain = run(session, NSURLRequest(url(KVServerHost::API, "/f")));
    EXPECT_TRUE(KVParseHTTPDate(plain.response->valueForHTTPHeaderField("Date").value_or("")).has_value());
}

TEST_F(NetTest, TransportFailuresCarryTheURLErrorCodes) {
    // One session serves all the failures below in turn, so a failed task must not spoil the
    // session for the next one.
    auto session = mainQueueSession();

    KVServerFault slow;
    // Four seconds against a time-out of one: the answer would come about three seconds after the
    // task has given up.
    slow.delayMs = 4000;
    server().setFault(KVServerHost::API, "GET", "/slow", slow);
    // A second, not less: with a shorter time-out a loaded machine can run out
    // of time in the TLS handshake, before the server has seen the request.
    NSURLRequest timed(url(KVServerHost::API, "/slow"), NSURLRequestUseProtocolCachePolicy, 1.0);
    Outcome timeout = run(session, timed);
    EXPECT_EQ(timeout.errorCode(), NSURLErrorTimedOut);
    EXPECT_EQ(timeout.error->domain, NSURLErrorDomain);
    EXPECT_EQ(timeout.response, nullptr);
    // Here data has no value at all. That differs from an empty body, where the transfer succeeded
    // and data is present with zero bytes.
    EXPECT_FALSE(timeout.data.has_value());
    // The server records a request on its own thread: on a loaded machine the
    // client's time-out can run out before that thread has written it down.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !server().requests(KVServerHost::API, "/slow").empty(); }, 5));
    // Exactly one: after a time-out the request is not quietly sent again.
    EXPECT_EQ(server().requests(KVServerHost::API, "/slow").size(), 1u);

    // Nothing accepts connections on this port, so the connection attempt itself fails. That is
    // told apart from a connection that was made and then dropped, which is the next case.
    auto refusedURL = NSURL::URLWithString("http://127.0.0.1:" + std::to_string(kvtest::closedLoopbackPort()) + "/x");
    Outcome refused = run(session, NSURLRequest(refusedURL));
    EXPECT_EQ(refused.errorCode(), NSURLErrorCannotConnectToHost);
    // The failing URL is stored as a std::string inside a std::any. A missing key or another
    // stored type would throw here instead of comparing unequal.
    EXPECT_EQ(std::any_cast<std::string>(refused.error->userInfo.at(NSURLErrorFailingURLStringErrorKey)),
              refusedURL->absoluteString());

    KVServerFault hangUp;
    // The server takes the request and closes without answering, so the client did reach the host
    // and the error is a lost connection, not a failed connect.
    hangUp.closeConnection = true;
    server().setFault(KVServerHost::API, "GET", "/drop", hangUp);
    EXPECT_EQ(run(session, NSURLRequest(url(KVServerHost::API, "/drop"))).errorCode(), NSURLErrorNetworkConnectionLost);

    // Requests that cannot be loaded at all, such as this scheme or the null URL below, still
    // report through the task's completion like other failures and do not throw.
    EXPECT_EQ(run(session, NSURLRequest(NSURL::URLWithString("ftp://127.0.0.1/file"))).errorCode(),
              NSURLErrorUnsupportedURL);
    EXPECT_EQ(run(session, NSURLRequest(nullptr)).errorCode(), NSURLErrorBadURL);
}

TEST_F(NetTest, CancelEndsATaskOnceWithCancelled) {
    KVServerFault slow;
    // Long enough that the task is still waiting for its answer when the cancel comes.
    slow.delayMs = 3000;
    server().setFault(KVServerHost::API, "GET", "/slow", slow);
    auto session = mainQueueSession();

    auto running = std::make_shared<Outcome>();
    // The outcome is shared between the test and the completion handler, which fills it in later
    // from the run loop.
    auto task = session->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/slow")), recorder(running));
    // A new task is suspended and loads nothing until resume is called.
    EXPECT_EQ(task->state(), NSURLSessionTaskStateSuspended);
    task->resume();
    EXPECT_EQ(task->state(), NSURLSessionTaskStateRunning);
    // Waits until the server has the request, so the cancel below hits a transfer in flight and
    // not one that has yet to begin.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !server().requests(KVServerHost::API, "/slow").empty(); }, 5));
    task->cancel();
    task->cancel();  // a second cancel changes nothing
    // The completion is queued to the main queue, so the main loop has to be pumped before the
    // outcome can be looked at.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(5));
    EXPECT_EQ(running->calls, 1);
    EXPECT_EQ(running->errorCode(), NSURLErrorCancelled);
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
    EXPECT_EQ(task->error()->code, NSURLErrorCancelled);

    // A task cancelled before it ever ran still hears about it, and never loads.
    server().clearRequests();
    auto never = std::make_shared<Outcome>();
    auto idle = session->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/health")), recorder(never));
    idle->cancel();
    // A resume after the cancel must not revive the task. The request list, cleared above and
    // still empty at the end, shows that nothing was sent.
    idle->resume();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(5));
    EXPECT_EQ(never->calls, 1);
    EXPECT_EQ(never->errorCode(), NSURLErrorCancelled);
    EXPECT_TRUE(server().requests().empty());

    // Identifiers are per session, counting up.
    EXPECT_EQ(task->taskIdentifier() + 1, idle->taskIdentifier());
}

TEST_F(NetTest, InvalidationCancelsOrWaitsForTasks) {
    KVServerFault slow;
    slow.delayMs = 3000;
    server().setFault(KVServerHost::API, "GET", "/slow", slow);
    KVServerFault brief;
    // A short delay keeps the task unfinished when finishTasksAndInvalidate is called right after
    // resume; an immediate answer might leave nothing to wait for.
    brief.delayMs = 50;
    server().setFault(KVServerHost::API, "GET", "/quick", brief);
    server().route(KVServerHost::API, "GET", "/quick",
                   [](const KVServerRequest&) { return KVServerResponse::envelope(1); });

    auto delegate = std::make_shared<RecordingDelegate>();
    auto cancelling = mainQueueSession(nullptr, delegate);
    auto out = std::make_shared<Outcome>();
    cancelling->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/slow")), recorder(out))->resume();
    // The /slow answer is three seconds away, so the task is still unfinished and has to be ended
    // by the invalidation.
    cancelling->invalidateAndCancel();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(5));
    EXPECT_EQ(out->errorCode(), NSURLErrorCancelled);
    // The delegate hears of the end of the task even though the task has a completion handler of
    // its own.
    EXPECT_EQ(delegate->completed, 1);
    EXPECT_EQ(delegate->invalidated, 1);
    EXPECT_EQ(cancelling->delegate(), nullptr);  // let go once told
    // An invalidated session refuses work when the task is created, by throwing, and not later
    // through an error in the completion.
    EXPECT_THROW(cancelling->dataTaskWithURL(url(KVServerHost::API, "/quick")), objc::NSException);

    // Uses the same delegate again, whose count already stands at 1; that is why the end of this
    // test expects 2.
    auto finishing = mainQueueSession(nullptr, delegate);
    auto quick = std::make_shared<Outcome>();
    finishing->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/quick")), recorder(quick))->resume();
    // Called with the request under way. The task must still deliver its data and no error, and
    // only then may the session become invalid.
    finishing->finishTasksAndInvalidate();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(5));
    EXPECT_EQ(quick->error, nullptr);
    EXPECT_EQ(quick->json()["data"], 1);
    EXPECT_EQ(delegate->invalidated, 2);
}

TEST_F(NetTest, ReachabilityOffFailsAtOnceWithoutTouchingTheNetwork) {
    // The observer captures this vector by reference, so it has to be removed before the test
    // returns; the last line does that.
    std::vector<KVReachabilityStatus> heard;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        KVReachabilityDidChangeNotification, nullptr, nullptr, [&](const NSNotification& n) {
            heard.push_back(std::any_cast<KVReachabilityStatus>(n.userInfo.at(KVReachabilityStatusKey)));
        });
    auto reachability = KVReachability::sharedReachability();
    // The status is shared state: the session made below is not handed a reachability object and
    // still obeys this one.
    reachability->setStatus(KVReachabilityStatus::NotReachable);
    EXPECT_FALSE(reachability->isReachable());

    Outcome offline = run(mainQueueSession(), NSURLRequest(url(KVServerHost::API, "/health")));
    EXPECT_EQ(offline.errorCode(), NSURLErrorNotConnectedToInternet);
    // No request at all was recorded, so the task failed before anything reached the server.
    EXPECT_TRUE(server().requests().empty());

    // Besides testing recovery, this puts the shared status back to a reachable one, so the test
    // does not leave it switched off.
    reachability->setStatus(KVReachabilityStatus::ReachableViaWWAN);
    EXPECT_EQ(run(mainQueueSession(), NSURLRequest(url(KVServerHost::API, "/health"))).status(), 200);
    reachability->setStatus(KVReachabilityStatus::ReachableViaWWAN);  // no change, no notification
    // Three calls to setStatus, two entries: the repeated ReachableViaWWAN is left out.
    EXPECT_EQ(heard, (std::vector{KVReachabilityStatus::NotReachable, KVReachabilityStatus::ReachableViaWWAN}));
    NSNotificationCenter::defaultCenter()->removeObserver(token);
}

TEST_F(NetTest, CompletionRunsOnTheDelegateQueue) {
    Outcome onMain = run(mainQueueSession(), NSURLRequest(url(KVServerHost::API, "/health")));
    EXPECT_TRUE(onMain.onMainThread);

    // No queue is passed, so the session supplies its own. The completion must run there, which is
    // checked by comparing the label seen in the callback with the queue's name.
    auto own = NSURLSession::sessionWithConfiguration(pinnedConfiguration());
    Outcome onOwn = run(own, NSURLRequest(url(KVServerHost::API, "/health")));
    EXPECT_FALSE(onOwn.onMainThread);
    EXPECT_EQ(onOwn.queueLabel, own->delegateQueue()->name());

    // A queue handed in by the caller is used as it is; its label identifies it in the callback.
    auto given = std::make_shared<NSOperationQueue>(dispatch_queue_create("net.test.callbacks"));
    Outcome onGiven = run(NSURLSession::sessionWithConfiguration(pinnedConfiguration(), nullptr, given),
                          NSURLRequest(url(KVServerHost::API, "/health")));
    EXPECT_EQ(onGiven.queueLabel, "net.test.callbacks");
}

// A completion that no worker needs to be woken for runs on the engine
// thread as the delegate queue's work (a concurrent queue); a serial queue's
// never does. Transfers started from such completions begin at once: if the
// engine waited for a wake-up that never comes, each step of the chain would
// stall for the engine's idle poll, and the chain would not end in time.
TEST_F(NetTest, CompletionsOnAConcurrentQueueRunInPlaceAndChainFurtherTransfers) {
    // Counts the requests that reach the handler, which tells an answer from the server from one
    // out of the cache. Atomic because the handler runs on a thread of the server.
    std::atomic<int> served{0};
    server().route(KVServerHost::API, "GET", "/chain", [&](const KVServerRequest&) {
        ++served;
        auto res = KVServerResponse::envelope(nlohmann::json{{"fresh", true}});
        // Makes the answer storable and fresh for 60 seconds, longer than a chain is allowed to
        // take, so in the cached case it cannot expire halfway.
        res.headers.emplace_back("Cache-Control", "max-age=60");
        return res;
    });
    // The engine thread, as the first completion run in place finds it
    // (threads a worker pool starts from it inherit its name, so names do
    // not tell).
    std::optional<std::thread::id> engineThread;
    struct Case {
        const char* record;
        dispatch_queue_t queue;
        bool cache;  // with the URL cache, every step after the first is answered from memory
        // Chooses which counter must stay at zero: offEngine when true, onEngine when false.
        bool onEngineThread;
    } cases[] = {
        {"concurrent queue, through the server", dispatch_queue_create("net.test.conc", DISPATCH_QUEUE_CONCURRENT),
         false, true},
        {"concurrent queue, from the cache", dispatch_queue_create("net.test.conc", DISPATCH_QUEUE_CONCURRENT), true,
         true},
        {"serial queue", dispatch_queue_create("net.test.serial"), false, false},
    };
    // Ten seconds are allowed for thirty steps, about a third of a second each, so a stall at each
    // step shows up as a time-out.
    constexpr int kSteps = 30;
    for (const auto& c : cases) {
        served = 0;
        // The cache is shared, so an answer left from before would serve the first step too, and
        // the server would be asked 0 times instead of once.
        NSURLCache::sharedURLCache()->removeAllCachedResponses();
        auto config = pinnedConfiguration();
        // Without a cache each step has to make a real transfer, even though the answer is marked
        // as storable.
        if (!c.cache) config->setURLCache(nullptr);
        auto queue = std::make_shared<NSOperationQueue>(c.queue);
        auto session = NSURLSession::sessionWithConfiguration(config, nullptr, queue);
        const NSURLRequest request(url(KVServerHost::API, "/chain"));
        // Shared by the test and the completions. The mutex is needed because the completions run
        // on other threads than the one that reads the totals at the end.
        struct Step {
            std::mutex mutex;
            int done = 0, failed = 0, elsewhere = 0, offEngine = 0, onEngine = 0;
        };
        auto step = std::make_shared<Step>();
        // The function refers to itself, the session and the queue by reference, so they must live
        // until the chain has ended; the test waits for that before leaving the loop body. Only
        // the counters are held by value, as a shared pointer.
        std::function<void()> next = [&, step] {
            session->dataTaskWithRequest(request, [&, step](const std::optional<NSData>& data, const auto&,
                                                            const NSErrorPtr& error) {
                bool more = false;
                {
                    std::lock_guard lock(step->mutex);
                    if (error || !data) ++step->failed;
                    if (dispatch_current_queue_label() != queue->name()) ++step->elsewhere;
                    // Only a case that expects the engine thread may set this, and only its first
                    // completion does. The serial case merely compares against it, so it has to
                    // come after a concurrent one.
                    if (c.onEngineThread && !engineThread) engineThread = std::this_thread::get_id();
                    // An empty optional compares unequal to a thread id, so a completion seen
                    // before engineThread is set would count as off the engine.
                    ++(std::this_thread::get_id() == engineThread ? step->onEngine : step->offEngine);
                    // Counts first, then compares: the 29th completion gives 29 < 30 and starts
                    // another step, the 30th gives 30 < 30 and ends the chain. That makes exactly
                    // kSteps transfers.
                    more = ++step->done < kSteps;
                }
                // Started after the lock is released. The mutex is not recursive, and the next
                // completion needs it as well.
                if (more) next();
            })->resume();
        };
        next();
        ASSERT_TRUE(RunLoop::main().runUntilIdle(10)) << c.record;
        session->finishTasksAndInvalidate();
        std::lock_guard lock(step->mutex);
        EXPECT_EQ(step->done, kSteps) << c.record;
        EXPECT_EQ(step->failed, 0) << c.record;
        EXPECT_EQ(step->elsewhere, 0) << c.record << ": a completion ran outside its delegate queue";
        // On a concurrent queue all steps must share the thread of the first completion; on the
        // serial queue none may run on that thread.
        EXPECT_EQ(c.onEngineThread ? step->offEngine : step->onEngine, 0) << c.record;
        // With the cache only the first of the 30 steps reaches the server, without it all 30 do.
        EXPECT_EQ(served.load(), c.cache ? 1 : kSteps) << c.record;
    }
}

// Half of them over HTTPS, half over plain HTTP, all at once.
TEST_F(NetTest, HundredConcurrentRequestsEachCompleteOnce) {
    server().route(KVServerHost::API, "GET", "/n", [](const KVServerRequest& r) {
        // Sends the request's own number back, so the test can tell whether the answers are all
        // different and not one answer handed to several tasks.
        return KVServerResponse::envelope(std::stoi(r.params.find("i")->second));
    });
    auto session = NSURLSession::sessionWithConfiguration(pinnedConfiguration());  // callbacks off the main thread
    constexpr int kCount = 100;
    std::mutex mutex;
    // One counter per request. A total alone could hide one task that completed twice behind
    // another that never completed.
    std::vector<int> calls(kCount, 0);
    std::set<int> answered;
    for (int i = 0; i < kCount; ++i) {
        session
            ->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/n?i=" + std::to_string(i), i % 2 == 0)),
                                  [&, i](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>&,
                                         const NSErrorPtr& error) {
                                      // The completions run off the main thread and write to
                                      // shared containers, so both updates are made under the
                                      // lock.
                                      std::lock_guard lock(mutex);
                                      ++calls[i];
                                      if (!error) answered.insert(nlohmann::json::parse(text(data))["data"].get<int>());
                                  })
            ->resume();
    }
    // The callbacks refer to the mutex, the counters and the set on this stack frame, so the test
    // has to wait here until they have all run.
    EXPECT_TRUE(RunLoop::main().runUntilIdle(20));
    // Counts the entries that are exactly 1; a request completed twice or not at all brings the
    // number below 100.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), 1), kCount);
    // The set drops duplicates, so it reaches 100 only if 100 different numbers came back without
    // an error.
    EXPECT_EQ(answered.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(server().requests(KVServerHost::API, "/n").size(), static_cast<size_t>(kCount));
    EXPECT_EQ(session->runningTaskCount(), 0u);
}

// More requests in flight to one host than it gets connections (six), each
// completion starting the next one, in rounds as an app's bursts come: every
// request ends, none waits for a connection until its time-out.
TEST_F(NetTest, RequestsBeyondTheHostsConnectionsAllEnd) {
    server().route(KVServerHost::API, "GET", "/burst",
                   [](const KVServerRequest&) { return KVServerResponse::envelope(nlohmann::json{{"ok", true}}); });
    auto config = pinnedConfiguration();
    // An answer from the cache would need no connection and so would not press on the limit this
    // test is about.
    config->setURLCache(nullptr);
    auto queue = std::make_shared<NSOperationQueue>(dispatch_queue_create("net.test.burst", DISPATCH_QUEUE_CONCURRENT));
    auto session = NSURLSession::sessionWithConfiguration(config, nullptr, queue);
    const NSURLRequest request(url(KVServerHost::API, "/burst"));
    // Sixteen in flight against six connections leaves about ten waiting at a time. Twelve rounds
    // of 64 make 768 requests over the same session.
    constexpr int kInFlight = 16, kEach = 64, kRounds = 12;
    for (int round = 0; round < kRounds; ++round) {
        struct Count {
            std::mutex mutex;
            int started = 0, done = 0, failed = 0;
        };
        auto count = std::make_shared<Count>();
        // Starts one request; its completion starts another while the round has any left. It
        // refers to itself by reference, so it must live until the round is over, which
        // runUntilIdle waits for.
        std::function<void()> next = [&, count] {
            session->dataTaskWithRequest(request, [&, count](const std::optional<NSData>& data, const auto&,
                                                             const NSErrorPtr& error) {
                bool more = false;
                {
                    std::lock_guard lock(count->mutex);
                    if (error || !data) ++count->failed;
                    ++count->done;
                    // The check and the increment happen under one lock, so two completions cannot
                    // both take the last place. With 16 started at first, 48 completions each
                    // start one more, which gives 64, and the remaining 16 start none.
                    more = count->started < kEach;
                    if (more) ++count->started;
                }
                // Outside the lock, so that other completions can be counted while the next
                // request is being started.
                if (more) next();
            })->resume();
        };
        // Set before the first request goes out: from then on completions change the count from
        // other threads. The loop below starts exactly this many.
        count->started = kInFlight;
        for (int i = 0; i < kInFlight; ++i) next();
        // One lost request would keep the loop from becoming idle, so a stall shows here, with the
        // number of its round.
        ASSERT_TRUE(RunLoop::main().runUntilIdle(20)) << "round " << round << ": a request never ended";
        std::lock_guard lock(count->mutex);
        // Checks for exactly 64: fewer would mean a broken chain, more a completion that ran
        // twice.
        ASSERT_EQ(count->done, kEach) << "round " << round;
        ASSERT_EQ(count->failed, 0) << "round " << round;
    }
    // Cancelled while waiting for a connection: each ends once, cancelled,
    // and the others still end.
    std::vector<std::shared_ptr<Outcome>> outcomes;
    std::vector<std::shared_ptr<NSURLSessionDataTask>> tasks;
    for (int i = 0; i < 12; ++i) {
        outcomes.push_back(std::make_shared<Outcome>());
        tasks.push_back(session->dataTaskWithRequest(request, recorder(outcomes.back())));
        tasks.back()->resume();
    }
    // Cancels the four tasks started last. With six connections to the host, eight others are
    // ahead of them.
    for (int i = 8; i < 12; ++i) tasks[static_cast<size_t>(i)]->cancel();
    ASSERT_TRUE(RunLoop::main().runUntilIdle(20));
    for (int i = 0; i < 12; ++i) {
        const auto& o = *outcomes[static_cast<size_t>(i)];
        EXPECT_EQ(o.calls, 1) << i;
        // errorCode is 0 for a task that ended without an error, as tasks 0 to 7 must; tasks 8 to
        // 11 must report the cancel.
        EXPECT_EQ(o.errorCode(), i < 8 ? 0 : NSURLErrorCancelled) << i << ": " << o.describe();
    }
    session->finishTasksAndInvalidate();
}

TEST_F(NetTest, MultipartUploadArrivesIntact) {
    server().route(KVServerHost::API, "POST", "/xhr/front/support/feedback/report",
                   [](const KVServerRequest&) { return KVServerResponse::envelope(nullptr); });
    NSData binary;
    // 64 rounds of all 256 byte values, 16384 bytes in total. They include NUL, CR and LF, which
    // would be damaged if the content were handled as text anywhere on the way.
    for (int round = 0; round < 64; ++round) {
        for (int b = 0; b < 256; ++b) binary.push_back(static_cast<uint8_t>(b));
    }
    // Content that looks like a delimiter line. The server must split only at the form's real
    // boundary, so this text has to come back unchanged and the part count has to stay at three.
    std::string tricky = "line one\r\n--Boundary+0000\r\nnot a part\r\n";
    KVMultipartFormData form;
    form.appendPartWithFormData(bytes("今天的反馈"), "content");
    form.appendPartWithFileData(binary, "log0", "log0.bin", "application/octet-stream");
    form.appendPartWithFileData(bytes(tricky), "log1", "log1.txt", "text/plain");

    NSMutableURLRequest request(url(KVServerHost::API, "/xhr/front/support/feedback/report"));
    request.setHTTPMethod("POST");
    // Puts the form's boundary into the request's Content-Type. It must come from the same form
    // object as the body, or the server could not find the parts.
    form.applyContentType(request);
    auto delegate = std::make_shared<RecordingDelegate>();
    // Taken once and kept, because its size is what the progress numbers are measured against
    // below.
    NSData body = form.body();
    Outcome o = run(mainQueueSession(nullptr, delegate), request, body);
    ASSERT_EQ(o.error, nullptr) << o.describe();
    EXPECT_EQ(o.status(), 200);

    auto seen = server().requests(KVServerHost::API, "/xhr/front/support/feedback/report");
    ASSERT_EQ(seen.size(), 1u);
    ASSERT_EQ(seen[0].parts.size(), 3u);
    // A missing part gives a null pointer, so this has to stop the test before the next line
    // dereferences it.
    ASSERT_NE(seen[0].part("content"), nullptr);
    EXPECT_EQ(seen[0].part("content")->content, "今天的反馈");
    ASSERT_NE(seen[0].part("log0"), nullptr);
    EXPECT_EQ(seen[0].part("log0")->filename, "log0.bin");
    EXPECT_EQ(seen[0].part("log0")->contentType, "application/octet-stream");
    // The server holds the content as characters; it is copied back into bytes so the comparison
    // covers all 16384 of them, NULs included.
    EXPECT_EQ(NSData(seen[0].part("log0")->content.begin(), seen[0].part("log0")->content.end()), binary);
    EXPECT_EQ(seen[0].part("log1")->content, tricky);

    // Upload progress adds up to the whole body.
    EXPECT_EQ(delegate->lastTotalSent, static_cast<int64_t>(body.size()));
    // An increment reported twice or left out would show here, even when the last total is right.
    EXPECT_EQ(delegate->summedSent, static_cast<int64_t>(body.size()));
    EXPECT_EQ(delegate->expectedToSend, static_cast<int64_t>(body.size()));
}

TEST_F(NetTest, MultipartNamesCannotBreakOutOfTheirHeader) {
    // A fixed boundary makes the encoded body predictable down to the byte, so it can be compared
    // as a whole.
    KVMultipartFormData form("B");
    // The field name carries quotes, and the file name and the content type carry line breaks;
    // each could end its header value early if written as it is.
    form.appendPartWithFileData(bytes("x"), "a\"; filename=\"evil", "f\r\nX-Evil: 1.txt", "text/plain\r\nX-Evil: 2");
    std::string body = text(form.body());
    // Quotes and line breaks in the names are percent-encoded, as %22 and %0D%0A. In the content
    // type the line break is taken out instead, so "text/plain\r\nX-Evil: 2" becomes the single
    // line "text/plainX-Evil: 2".
    EXPECT_EQ(
        body,
        "--B\r\nContent-Disposition: form-data; name=\"a%22; filename=%22evil\"; filename=\"f%0D%0AX-Evil: 1.txt\"\r\n"
        "Content-Type: text/plainX-Evil: 2\r\n\r\nx\r\n--B--\r\n");
}

TEST_F(NetTest, RedirectsAreFollowedLikeThePlatform) {
    server().route(KVServerHost::API, "GET", "/old", [this](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "text/plain", 302);
        r.headers.emplace_back("Location", server().baseURL(KVServerHost::H5) + "/new?x=1");
        // Set on the redirect itself, a response the caller never sees, so the session has to
        // store cookies from each hop and not only from the final answer.
        r.headers.emplace_back("Set-Cookie", "hop=1; Path=/");
        return r;
    });
    server().route(KVServerHost::H5, "GET", "/new", [](const KVServerRequest& r) {
        return KVServerResponse::envelope({{"cookie", r.header("Cookie")}});
    });
    server().route(KVServerHost::API, "POST", "/form", [](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "text/plain", 303);
        // A location without scheme or host, to be resolved against the URL of the request that
        // got it.
        r.headers.emplace_back("Location", "/done");
        return r;
    });
    server().route(KVServerHost::API, "GET", "/done", [](const KVServerRequest& r) {
        return KVServerResponse::envelope({{"body", r.body}});
    });
    auto session = mainQueueSession();

    Outcome followed = run(session, NSURLRequest(url(KVServerHost::API, "/old")));
    ASSERT_EQ(followed.error, nullptr) << followed.describe();
    EXPECT_EQ(followed.status(), 200);
    // The response carries the URL it finally came from, query included, and not the one first
    // asked for.
    EXPECT_EQ(followed.response->URL()->absoluteString(), server().baseURL(KVServerHost::H5) + "/new?x=1");
    EXPECT_EQ(followed.json()["data"]["cookie"], "hop=1");  // the hop's cookie went to the next host (same IP)

    NSMutableURLRequest post(url(KVServerHost::API, "/form"));
    post.setHTTPMethod("POST");
    post.setHTTPBody(bytes("a=1"));
    Outcome seeOther = run(session, post);
    EXPECT_EQ(seeOther.status(), 200);
    auto done = server().requests(KVServerHost::API, "/done");
    ASSERT_EQ(done.size(), 1u);
    // A 303 turns the POST into a GET, and the body must go with the old method: the server must
    // see neither "a=1" nor POST.
    EXPECT_EQ(done[0].method, "GET");
    EXPECT_EQ(done[0].body, "");

    // Redirects to itself without end, so only a limit on the client's side can stop it.
    server().route(KVServerHost::API, "GET", "/loop", [](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "text/plain", 302);
        r.headers.emplace_back("Location", "/loop");
        return r;
    });
    EXPECT_EQ(run(session, NSURLRequest(url(KVServerHost::API, "/loop"))).errorCode(), NSURLErrorHTTPTooManyRedirects);

    // A credential follows a redirect within its origin only.
    for (const auto& [host, path] : {std::pair{KVServerHost::API, "/credential-home"}, std::pair{KVServerHost::H5, "/credential-away"}}) {
        // Both targets report the Authorization they received, which shows the difference at the
        // receiving end and not in what the client claims to send.
        server().route(host, "GET", path, [](const KVServerRequest& r) {
            return KVServerResponse::envelope({{"authorization", r.header("Authorization")}});
        });
    }
    server().route(KVServerHost::API, "GET", "/to-home", [](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "text/plain", 302);
        r.headers.emplace_back("Location", "/credential-home");
        return r;
    });
    server().route(KVServerHost::API, "GET", "/to-away", [this](const KVServerRequest&) {
        // A 307 keeps the method and the body, but that does not extend to credentials when the
        // target is another origin.
        KVServerResponse r = KVServerResponse::text("", "text/plain", 307);
        r.headers.emplace_back("Location", server().baseURL(KVServerHost::H5) + "/credential-away");
        return r;
    });
    // Each pair is the first path and the credential expected at the end of the redirect; the
    // second one expects the handler to find no value.
    for (const auto& [path, expected] : {std::pair{"/to-home", "Basic dTpw"}, std::pair{"/to-away", ""}}) {
        NSMutableURLRequest withCredential(url(KVServerHost::API, path));
        withCredential.setValue(std::string("Basic dTpw"), "Authorization");
        Outcome answer = run(session, withCredential);
        ASSERT_EQ(answer.error, nullptr) << path << ": " << answer.describe();
        EXPECT_EQ(answer.json()["data"]["authorization"], expected) << path;
    }
}

// A redirect that leaves the origin (another host, scheme or port) takes no
// credential with it: not the caller's Authorization, Proxy-Authorization or
// Cookie, not a field the app registers as a credential, not one the session
// adds to every request; and once dropped they stay dropped, also when a
// later hop comes back. Other fields go on, and a redirect within the origin
// keeps everything.
TEST_F(NetTest, ARedirectThatLeavesTheOriginDropsEveryCredential) {
    // Adds to the list of fields treated as credentials and must come before the requests below.
    // The request later spells the name in lower case, so the match has to ignore case.
    NSURLCache::addCredentialHeaderField("X-Test-Session");
    NSURLCache::addCredentialHeaderField("X-Test-Session-Wide");
    const std::vector<std::string> credentials = {"Authorization", "Proxy-Authorization", "Cookie", "X-Test-Session",
                                                  "X-Test-Session-Wide"};
    for (KVServerHost host : {KVServerHost::API, KVServerHost::H5}) {
        // The handler copies the list because the server keeps and calls it after this statement
        // is done. Both hosts need the route, as the cases end on either of them.
        server().route(host, "GET", "/echo", [credentials](const KVServerRequest& r) {
            nlohmann::json seen = nlohmann::json::object();
            for (const std::string& name : credentials) {
                // Only fields that were present go into the object, so a field sent with an empty
                // value still counts as sent and would fail the check for an empty object.
                if (r.hasHeader(name)) seen[name] = r.header(name);
            }
            return KVServerResponse::envelope({{"seen", seen}, {"plain", r.header("X-Plain")}});
        });
    }
    const std::string apiHTTP = server().baseURL(KVServerHost::API, false);
    // Keeps the scheme and the port of the plain HTTP listener and changes only the host name, so
    // a difference in the name alone has to count as leaving the origin.
    const std::string otherHost = "http://localhost:" + std::to_string(server().port(KVServerHost::API, false));
    // Second hop of the last case: it leads back to the origin of the first request, where the
    // dropped credentials must not reappear.
    server().route(KVServerHost::H5, "GET", "/back", [this](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "text/plain", 302);
        r.headers.emplace_back("Location", server().baseURL(KVServerHost::API) + "/echo");
        return r;
    });
    struct Case {
        const char* record;
        bool https;  // where the first request goes (the API host)
        std::string location;
        // Whether the credentials are expected at the final hop; all of them or none, with nothing
        // in between.
        bool kept;
    } cases[] = {
        {"within the origin", true, "/echo", true},
        {"another port", true, server().baseURL(KVServerHost::H5) + "/echo", false},
        {"the same host over http", true, apiHTTP + "/echo", false},
        {"another host, same scheme and port", false, otherHost + "/echo", false},
        {"away and back", true, server().baseURL(KVServerHost::H5) + "/back", false},
    };
    auto config = pinnedConfiguration();
    // This field belongs to the session and not to the request, so adding the configured fields
    // afresh at each hop would bring it back after a redirect.
    config->setHTTPAdditionalHeaders({{"X-Test-Session-Wide", "everywhere"}});
    auto session = mainQueueSession(config);
    int n = 0;
    for (const Case& c : cases) {
        // A path of its own for each case, /leave/0 to /leave/4, so that a route with its location
        // is not shared between cases.
        const std::string path = "/leave/" + std::to_string(n++);
        server().route(KVServerHost::API, "GET", path, [location = c.location](const KVServerRequest&) {
            KVServerResponse r = KVServerResponse::text("", "text/plain", 302);
            r.headers.emplace_back("Location", location);
            return r;
        });
        // The case of another host starts over plain HTTP because its target is plain HTTP too;
        // starting over HTTPS would change the scheme as well and prove nothing about the host.
        NSMutableURLRequest request(url(KVServerHost::API, path, c.https));
        request.setValue(std::string("Bearer s3cr3t"), "Authorization");
        request.setValue(std::string("Basic cHJveHk6cA=="), "Proxy-Authorization");
        request.setValue(std::string("sid=s3cr3t"), "Cookie");
        request.setValue(std::string("tok-s3cr3t"), "x-test-session");
        // The control: an ordinary field that must survive each redirect, so a client that dropped
        // all fields would not pass.
        request.setValue(std::string("kept"), "X-Plain");
        Outcome out = run(session, request);
        ASSERT_EQ(out.error, nullptr) << c.record << ": " << out.describe();
        ASSERT_EQ(out.status(), 200) << c.record;
        const nlohmann::json data = out.json()["data"];
        EXPECT_EQ(data["plain"], "kept") << c.record;
        // Within the origin all five credentials must arrive, the session's own among them, which
        // is why the size is compared with the whole list.
        if (c.kept) {
            EXPECT_EQ(data["seen"].size(), credentials.size()) << c.record << ": " << data["seen"];
        } else {
            EXPECT_TRUE(data["seen"].empty()) << c.record << ": " << data["seen"];
        }
    }
}
