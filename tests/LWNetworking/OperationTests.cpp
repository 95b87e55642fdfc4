// The transport and the cache-aware operation against the local server over
// HTTPS (the server's certificate pinned): each cache policy through fresh,
// stale, revalidated and offline answers.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "CacheTestSupport.h"
#include "certs/KVTestCertificates.h"
#include "Foundation/NSNotificationCenter.h"
#include "LWNetworking/Core/LWNAdditionalLogger.h"
#include "LWNetworking/Core/LWNetworkingConfig.h"
#include "LWNetworking/Network/LWHTTPRequestOperation.h"
#include "LWNetworking/Network/LWMockHTTPRequestOperation.h"
#include "LWNetworking/Network/PXRequestTypeOperation.h"
#include "LWNetworking/Network/PXURLSessionOperation.h"
#include "LocalServer/KVRequestCacheServer.h"
#include "Net/NSURLError.h"

namespace {

using namespace lwtest;

// The blocks made by operation() fill this through a reference, so an Outcome must stay in place
// until its request has completed. On failure only done and error are written; body stays empty
// and the flags keep their defaults.
struct Outcome {
    bool done = false, succeeded = false;
    std::string body;
    NSErrorPtr error;
    bool fromCache = false, stale = false;
    NSErrorPtr staleError;
    // Gives the value as JSON text, so a string keeps its quotes: from {"query":"n=3"} the key
    // "query" yields "\"n=3\"", while a number 1 yields "1". Parsing is told not to throw, and a
    // body that is no object or lacks the key yields an empty string.
    std::string json(const std::string& key) const {
        auto value = nlohmann::json::parse(body, nullptr, false);
        return value.is_object() && value.contains(key) ? value[key].dump() : "";
    }
};

class OperationTest : public CacheContainer {
protected:
    // A failed start is fatal here, and googletest then skips the test body but still runs
    // TearDown. The routes are put on the server by install(), which any later server.reset() has
    // to be followed by again.
    void SetUp() override {
        CacheContainer::SetUp();
        ASSERT_TRUE(server.start());
        KVRequestCache::install(server);
        pinned = std::make_shared<LWSecurityPolicy>(
            LWSecurityPolicy{std::vector<NSData>{bytes(kvtest::readFile(KVTestServerCertificateDER))}});
    }
    // Takes things down in the reverse order of SetUp, so the server no longer answers when the
    // cache container goes away.
    void TearDown() override {
        server.stop();
        CacheContainer::TearDown();
    }

    // Builds a new request object on each call. Tests look up the cache with a second, equal
    // request, so a hit shows that the entry is found by its key and not by object identity.
    LWURLRequestPtr request(const std::string& pathAndQuery, uint64_t policy = 0) {
        auto r = LWURLRequest::create(NSURL::URLWithString(server.baseURL(KVServerHost::API) + pathAndQuery));
        r->setLw_cachePolicy(policy);
        return r;
    }

    // Prepares an operation without starting it, so a test can still change settings, cancel it or
    // start it twice. The mock variant gets the same certificate pin because it can fall back to
    // the network.
    std::shared_ptr<LWHTTPRequestOperation> operation(const LWURLRequestPtr& r, Outcome& outcome,
                                                      bool mock = false) {
        std::shared_ptr<LWHTTPRequestOperation> op;
        if (mock)
            op = LWMockHTTPRequestOperation::create(r);
        else
            op = LWHTTPRequestOperation::create(r);
        op->setSecurityPolicy(pinned);
        op->setCompletionBlockWithSuccess(
            [&outcome](const PXHTTPRequestOperationPtr& done, const std::optional<NSData>&) {
                // The block receives the base type, while the cache flags belong to
                // LWHTTPRequestOperation. The result is used unchecked because both branches above
                // create that type or one usable as it.
                auto cacheAware = std::dynamic_pointer_cast<LWHTTPRequestOperation>(done);
                outcome.succeeded = true;
                outcome.body = text(done->responseData().value_or(NSData()));
                outcome.fromCache = cacheAware->isResponseFromCache();
                outcome.stale = cacheAware->isResponseStale();
                outcome.staleError = cacheAware->staleError();
                outcome.done = true;
            },
            [&outcome](const PXHTTPRequestOperationPtr&, const NSErrorPtr& error) {
                outcome.error = error;
                outcome.done = true;
            });
        return op;
    }

    // Drives one request to its end: starts it, turns the main run loop until a completion block
    // has set done, then waits for the cache writes. Without that last wait a test's next lookup
    // or request could run before the answer was stored. A run that never completes fails the
    // expectation and returns an Outcome with done false.
    Outcome send(const LWURLRequestPtr& r, bool mock = false) {
        Outcome outcome;
        auto op = operation(r, outcome, mock);
        op->start();
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return outcome.done; }));
        manager->waitForPendingWrites();
        return outcome;
    }
    int hits(const char* path) const { return KVRequestCache::requestCount(server, path); }
    // Closes the connection for GET requests to this one path; other paths still answer. It lasts
    // until the faults are cleared, so a test that goes back online must call
    // server.clearFaults().
    void offline(const char* path) {
        KVServerFault fault;
        fault.closeConnection = true;
        server.setFault(KVServerHost::API, "GET", path, fault);
    }

    KVLocalServer server;
    std::shared_ptr<const LWSecurityPolicy> pinned;
};

TEST_F(OperationTest, NoPolicyAlwaysAsksTheNetworkAndStoresNothing) {
    EXPECT_TRUE(send(request(KVRequestCache::kItemPath)).succeeded);
    // The second identical request is what tells the two behaviours apart: a stored answer would
    // leave the hit count at 1 instead of 2.
    auto again = send(request(KVRequestCache::kItemPath));
    EXPECT_TRUE(again.succeeded);
    EXPECT_FALSE(again.fromCache);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 2);
    EXPECT_FALSE(manager->cachedResponseForRequest(*request(KVRequestCache::kItemPath)));
}

TEST_F(OperationTest, DefaultPolicyServesStoredAnswerWithoutNetworkAlsoAfterRelaunch) {
    auto first = send(request(KVRequestCache::kItemPath, 1));
    ASSERT_TRUE(first.succeeded);
    EXPECT_FALSE(first.fromCache);

    relaunch();
    // With memory emptied after the relaunch, the second answer can only come from what was
    // written to disk.
    manager->clearMemoryCache();
    auto r = request(KVRequestCache::kItemPath, 1);
    auto second = send(r);
    ASSERT_TRUE(second.succeeded);
    EXPECT_TRUE(second.fromCache);
    EXPECT_FALSE(second.stale);
    EXPECT_EQ(second.body, first.body);
    // The flag is read from the very request object that was sent, which is why it is kept in a
    // variable here.
    EXPECT_TRUE(r->lw_isCached());
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);
}

TEST_F(OperationTest, AnotherProcessFindsTheStoredAnswer) {
    auto r = request(KVRequestCache::kItemPath, 1);
    auto first = send(r);
    ASSERT_TRUE(first.succeeded);
    // The child process is given the container, this test's wall time and the key. It prints the
    // stored body and exits with 0 when it finds the entry; a key without an entry makes it exit
    // with 3, as the last check shows.
    auto [status, output] = CacheChild(container_.str(), KVClock::wallNow(), "read", r->lw_cacheKey()).finish();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(output, first.body);
    EXPECT_EQ(CacheChild(container_.str(), KVClock::wallNow(), "read", "no-such-key").finish().first, 3);
}

// Another process holds the cache's write lock for longer than the database
// waits for it: the request is answered from the network all the same, the
// write that could not happen is logged and leaves nothing behind, and once
// the lock is gone answers are stored again.
TEST_F(OperationTest, CacheLockedPastItsBusyTimeoutStillAnswers) {
    // Log messages can come from the thread doing the write, so the block and its list share a
    // lock.
    std::mutex mutex;
    std::vector<std::string> lines;
    LWNAdditionalLogger::setBlock([&](int, const char*, int, const char*, const std::string& message) {
        std::lock_guard lock(mutex);
        lines.push_back(message);
    });
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &other), SQLITE_OK);
    // An exclusive transaction takes the lock at once, whereas a plain BEGIN would take it only at
    // the first statement that needs it and leave the cache free to write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // No wait for the lock: the statements fail at once, as they do once
    // the wait has run out.
    struct NoLockWait {
        NoLockWait() { LWCacheDBHelper::sharedInstance().setBusyTimeoutMilliseconds(0); }
        // The helper is shared by the whole process, so the default wait is put back when the
        // guard ends and later tests do not inherit a zero timeout.
        ~NoLockWait() {
            LWCacheDBHelper::sharedInstance().setBusyTimeoutMilliseconds(LWDatabaseHelper::kDefaultBusyTimeoutMilliseconds);
        }
    };
    // Held in an optional so that it can be ended by reset() in the middle of the test, before the
    // later requests that need the normal wait.
    std::optional<NoLockWait> noLockWait(std::in_place);
    auto locked = request(KVRequestCache::kItemPath, 1);
    auto answered = send(locked);  // also waits for the refused write
    noLockWait.reset();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The block refers to the local list and mutex, so it must be removed before they go out of
    // scope. After this the list is read without the lock.
    LWNAdditionalLogger::setBlock(nullptr);
    EXPECT_TRUE(answered.succeeded);
    EXPECT_FALSE(answered.fromCache);
    // Exactly one line is expected: none would mean the refused write went unnoticed, and two that
    // it was reported twice.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "cached response could not be written for key " + locked->lw_cacheKey()),
              1);

    relaunch();
    auto afterLock = send(request(KVRequestCache::kItemPath, 1));
    EXPECT_TRUE(afterLock.succeeded);
    EXPECT_FALSE(afterLock.fromCache) << "the locked write left no row";
    relaunch();
    EXPECT_TRUE(send(request(KVRequestCache::kItemPath, 1)).fromCache);
    // The two hits are the request made under the lock and the first one after it. The last
    // request found the row that the second had written.
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 2);
}

// The wrapper announces its inner transport's start and end under its own
// names, with itself as the object, on the main thread: each of two
// operations running side by side once as started, then once as finished.
TEST_F(OperationTest, WrapperRepostsItsTransportsStartAndFinish) {
    // The object is kept as a bare pointer for comparison only. The two wrappers being compared
    // live until the end of the test.
    struct Seen {
        std::string name;
        const NSObject* object;
        bool onMain;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
    const auto mainThread = std::this_thread::get_id();
    auto record = [&](const NSNotification& note) {
        std::lock_guard lock(mutex);
        // Runs on whichever thread posts the note, since the observers are added without a queue;
        // that makes the thread comparison meaningful.
        seen.push_back({note.name, note.object.get(), std::this_thread::get_id() == mainThread});
    };
    auto center = NSNotificationCenter::defaultCenter();
    // No sender is given as a filter, so notes posted by the inner transports would be recorded
    // too. The last loop of the test depends on that.
    id started = center->addObserverForName(PXHTTPRequestOperationDidStartNotification, nullptr, nullptr, record);
    id finished = center->addObserverForName(PXHTTPRequestOperationDidFinishNotification, nullptr, nullptr, record);
    Outcome a, b;
    auto first = operation(request(KVRequestCache::kItemPath), a);
    auto second = operation(request(KVRequestCache::kNoStorePath), b);
    first->start();
    second->start();
    // Counts finish notes of these two wrappers only, so a note from another sender can neither
    // end the wait early nor push the count past 2.
    auto finishes = [&] {
        std::lock_guard lock(mutex);
        return std::count_if(seen.begin(), seen.end(), [&](const Seen& s) {
            return s.name == PXHTTPRequestOperationDidFinishNotification &&
                   (s.object == first.get() || s.object == second.get());
        });
    };
    // Waits for the notes as well as the completions, because a completion block that has run does
    // not show that the finish note has been posted.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return a.done && b.done && finishes() == 2; }));
    // The observers refer to local variables and must be gone before those are. From here on the
    // list is read without its lock.
    center->removeObserver(started);
    center->removeObserver(finished);
    EXPECT_TRUE(a.succeeded && b.succeeded);
    for (const NSObject* wrapper : {static_cast<const NSObject*>(first.get()), static_cast<const NSObject*>(second.get())}) {
        std::vector<std::string> names;
        for (const Seen& s : seen) {
            if (s.object != wrapper) continue;
            names.push_back(s.name);
            EXPECT_TRUE(s.onMain) << s.name;
        }
        // Comparing whole lists checks order and number together: a missing, repeated or swapped
        // note makes them differ.
        EXPECT_EQ(names, (std::vector<std::string>{PXHTTPRequestOperationDidStartNotification,
                                                   PXHTTPRequestOperationDidFinishNotification}));
    }
    for (const Seen& s : seen)
        EXPECT_TRUE(s.object != first->httpRequestOperation().get() && s.object != second->httpRequestOperation().get())
            << "announced with the inner transport as its object: " << s.name;
}

// The wrapper's status codes, content types and completion group are its
// transport's: a code it is told to refuse fails the answer.
TEST_F(OperationTest, WrapperSettingsReachItsTransport) {
    Outcome outcome;
    auto op = operation(request(KVRequestCache::kItemPath), outcome);
    // The item path answers with 200, so accepting only 201 turns an otherwise good answer into a
    // failure. The checks below read the setting back from the inner transport, where it has to
    // arrive to have this effect.
    op->setAcceptableStatusCodes({201});
    op->setAcceptableContentTypes(std::set<std::string>{"application/json"});
    auto group = dispatch_group_create();
    op->setCompletionGroup(group);
    EXPECT_EQ(op->httpRequestOperation()->acceptableStatusCodes(), std::set<long>{201});
    EXPECT_EQ(op->acceptableContentTypes(), (std::set<std::string>{"application/json"}));
    EXPECT_EQ(op->httpRequestOperation()->completionGroup(), group);
    op->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.done; }));
    // A result of 0 means the group is empty. If the completion had entered the group without
    // leaving it, the wait would run out and return something else.
    EXPECT_EQ(dispatch_group_wait(group, 10), 0) << "the completion has left its group";
    ASSERT_TRUE(outcome.error) << "200 is not among the acceptable codes";
    EXPECT_EQ(outcome.error->code, LWNetworkingErrorUnacceptableStatus);
}

TEST_F(OperationTest, WriteOnlyPolicyNeverServesEvenOffline) {
    ASSERT_TRUE(send(request(KVRequestCache::kItemPath, 2)).succeeded);
    offline(KVRequestCache::kItemPath);
    // The first answer is still recent at this point, so the failure comes from the policy and not
    // from expiry.
    auto outcome = send(request(KVRequestCache::kItemPath, 2));
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_TRUE(outcome.error);
}

TEST_F(OperationTest, DefaultAndWriteOnlyPoliciesThroughFreshExpiredAndOffline) {
    // Each step: whether it is served, from the cache, and the network hits after it.
    struct Step {
        const char* what;
        bool offline;
        // Seconds added to the clock before the step's request. They add up over the steps: under
        // policy 1 the entry stored at 61 is fresh for "stored again" and expired once the last
        // step has moved the clock to 122.
        double advance;
        bool succeeded, fromCache;
        int hits;
    };
    struct Case {
        uint64_t policy;
        std::vector<Step> steps;
    } cases[] = {
        {1, {{"first", false, 0, true, false, 1},
             {"fresh", false, 0, true, true, 1},
             {"fresh, offline", true, 0, true, true, 1},
             {"expired", false, 61, true, false, 2},
             {"stored again", false, 0, true, true, 2},
             {"expired, offline", true, 61, false, false, 2}}},
        {2, {{"first", false, 0, true, false, 1},
             {"fresh", false, 0, true, false, 2},
             {"fresh, offline", true, 0, false, false, 2},
             {"expired", false, 61, true, false, 3},
             {"expired, offline", true, 61, false, false, 3}}},
    };
    for (const Case& c : cases) {
        // Each case expects its hits to begin at 1, so the counters and the cache are both
        // cleared. The routes are installed again after the reset.
        server.reset();
        KVRequestCache::install(server);
        bool emptied = false;
        manager->removeAllCachedResponsesOnCompletion([&] { emptied = true; });
        // The emptying reports back later through the run loop. Starting the steps before then
        // could let an entry from the previous case be served.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return emptied; }));
        for (const Step& step : c.steps) {
            SCOPED_TRACE("policy " + std::to_string(c.policy) + ": " + step.what);
            // Clears the fault of the step before, so being offline lasts for one step only.
            server.clearFaults();
            if (step.offline) offline(KVRequestCache::kItemPath);
            KVClock::advance(step.advance);
            auto r = request(KVRequestCache::kItemPath, c.policy);
            // The lifetime is set on the request, so an advance of 61 seconds passes it by one and
            // a step without an advance stays inside it.
            r->setLw_cacheExpireTimeInterval(60);
            auto outcome = send(r);
            EXPECT_EQ(outcome.succeeded, step.succeeded);
            EXPECT_EQ(outcome.fromCache, step.fromCache);
            EXPECT_FALSE(outcome.stale) << "these policies never stand in with an old answer";
            EXPECT_EQ(hits(KVRequestCache::kItemPath), step.hits);
        }
    }
}

TEST_F(OperationTest, HttpPolicyFreshStaleRevalidatedAndOffline) {
    const char* path = KVRequestCache::kItemPath;
    auto first = send(request(path, 3));
    ASSERT_TRUE(first.succeeded);

    // Fresh: the network is still asked, without validators.
    auto fresh = send(request(path, 3));
    EXPECT_TRUE(fresh.succeeded);
    EXPECT_FALSE(fresh.fromCache);
    EXPECT_EQ(hits(path), 2);
    EXPECT_EQ(KVRequestCache::conditionalCount(server), 0);

    // Offline while fresh: the stored answer stands in, marked as stale.
    offline(path);
    // The entry has not expired, yet it is marked stale because the network had to be asked and
    // failed. The failure is handed over in staleError beside a successful answer.
    auto standIn = send(request(path, 3));
    ASSERT_TRUE(standIn.succeeded);
    EXPECT_TRUE(standIn.fromCache);
    EXPECT_TRUE(standIn.stale);
    EXPECT_TRUE(standIn.staleError);
    EXPECT_EQ(standIn.json("version"), "1");
    server.clearFaults();

    // Stale: revalidated with the stored ETag; the 304 delivers the stored body.
    KVClock::advance(61);
    auto revalidated = send(request(path, 3));
    ASSERT_TRUE(revalidated.succeeded) << (revalidated.error ? revalidated.error->localizedDescription() : "");
    EXPECT_EQ(KVRequestCache::conditionalCount(server), 1);
    EXPECT_EQ(revalidated.json("version"), "1");
    // The server numbers its full answers: "first" got 1 and "fresh" got 2, which replaced it in
    // the cache. The offline request and the 304 brought no new body, so 2 is what the cache still
    // holds.
    EXPECT_EQ(revalidated.json("served"), "2") << "the body came from the cache, not a new answer";

    // The 304 renewed the entry: the next request is fresh again.
    auto renewed = send(request(path, 3));
    EXPECT_TRUE(renewed.succeeded);
    // The count staying at 1 is the proof: an entry still stale would have been sent with its ETag
    // and raised it to 2.
    EXPECT_EQ(KVRequestCache::conditionalCount(server), 1);

    // A changed resource after expiry: new ETag, new body stored.
    KVRequestCache::setVersion(server, 2);
    KVClock::advance(61);
    auto changed = send(request(path, 3));
    EXPECT_EQ(changed.json("version"), "2");
    // Comparing with the stored body shows that the old entry was replaced, not merely passed over
    // for this one answer.
    EXPECT_EQ(text(manager->cachedResponseForRequest(*request(path, 3))->response->data()), changed.body);
}

TEST_F(OperationTest, HttpPolicyHonoursNoStoreOverMaxAge) {
    for (const char* path : {KVRequestCache::kNoStorePath, KVRequestCache::kConflictPath}) {
        ASSERT_TRUE(send(request(path, 3)).succeeded) << path;
        EXPECT_FALSE(manager->cachedResponseForRequest(*request(path, 3))) << path;
        // The offline request confirms the empty lookup from the outside: under this policy a
        // stored answer would have stood in and made it succeed.
        offline(path);
        EXPECT_FALSE(send(request(path, 3)).succeeded) << path << ": nothing to stand in";
    }
    // This answer counts as a success for the caller and is still kept out of the cache.
    ASSERT_TRUE(send(request(KVRequestCache::kPartialPath, 3)).succeeded);
    EXPECT_FALSE(manager->cachedResponseForRequest(*request(KVRequestCache::kPartialPath, 3)));
}

TEST_F(OperationTest, CancelBeforeStartSendsNothingAndSecondStartSendsOnce) {
    Outcome cancelled;
    auto op = operation(request(KVRequestCache::kItemPath, 3), cancelled);
    op->cancel();
    op->start();
    // A cancelled operation still reports, but only after start() has been called; the caller gets
    // the failure block with the cancelled code and the server sees nothing.
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return cancelled.done; }));
    EXPECT_FALSE(cancelled.succeeded);
    ASSERT_TRUE(cancelled.error);
    EXPECT_EQ(cancelled.error->code, NSURLErrorCancelled);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 0);

    Outcome once;
    auto twice = operation(request(KVRequestCache::kItemPath), once);
    twice->start();
    twice->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return once.done; }));
    // Gives a wrongly sent second request time to reach the server. Counting right after the first
    // completion could miss it.
    RunLoop::main().runUntilIdle(10);
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);
}

TEST_F(OperationTest, PauseHoldsATransferUnderWayAndResumeBringsTheWholeBody) {
    KVRequestCache::HeldAnswer held(server);
    Outcome outcome;
    auto op = operation(request(KVRequestCache::kHeldPath), outcome);
    op->start();
    // The byte count is found only on the transport's data task, so the test reaches through the
    // wrapper for it.
    auto transport = std::dynamic_pointer_cast<PXURLSessionOperation>(op->httpRequestOperation());
    ASSERT_TRUE(transport);
    const auto head = static_cast<int64_t>(held.head().size());
    // The task is tested first because it may not exist yet just after start(). Waiting for
    // exactly the head places the pause in the middle of the body, with the rest still held by the
    // server.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] { return transport->dataTask() && transport->dataTask()->countOfBytesReceived() == head; }));
    op->pause();
    EXPECT_TRUE(op->isPaused());
    EXPECT_FALSE(transport->isExecuting());
    EXPECT_TRUE(send(request(KVRequestCache::kItemPath)).succeeded);  // the engine has taken the pause

    held.release();  // the rest reaches this side's socket and stays there
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return held.restWritten(); }));
    EXPECT_TRUE(send(request(KVRequestCache::kItemPath)).succeeded);  // the engine has turned since
    // The rest has been written by the server, so an unchanged count shows that the pause stops
    // reading, not just the delivery of the completion.
    EXPECT_EQ(transport->dataTask()->countOfBytesReceived(), head);
    EXPECT_FALSE(outcome.done);

    op->resume();
    EXPECT_FALSE(op->isPaused());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.succeeded) << (outcome.error ? outcome.error->localizedDescription() : "");
    // Compared inside EXPECT_TRUE so that a mismatch prints this message and not both bodies.
    EXPECT_TRUE(outcome.body == held.head() + held.rest()) << "the body did not arrive whole";
}

TEST_F(OperationTest, ResponseTextIsReadInTheAnswersCharacterSet) {
    struct Case {
        std::string contentType;
        std::string body;
        // Empty where the bytes cannot be read in the named character set. The encoding is still
        // expected then, as in the shift_jis case, whose single byte 0x81 begins a two-byte
        // character that never ends.
        std::optional<std::string> text;
        NSStringEncoding encoding;
    } cases[] = {
        {"text/plain; charset=gbk", "\xd6\xd0\xce\xc4", "中文", NSGBKStringEncoding},
        {"text/plain; charset=ISO-8859-1", "caf\xe9", "café", NSISOLatin1StringEncoding},
        {"text/plain", "中文", "中文", NSUTF8StringEncoding},                      // none named: UTF-8
        {"text/plain; charset=x-unknown", "中文", "中文", NSUTF8StringEncoding},   // unknown: UTF-8
        {"text/plain; charset=shift_jis", "\x81", std::nullopt, NSShiftJISStringEncoding},  // not valid there
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        // A path of its own for each case, so that no route replaces an earlier one.
        const std::string path = "/lw/test/text" + std::to_string(n++);
        server.route(KVServerHost::API, "GET", path,
                     [c](const KVServerRequest&) { return KVServerResponse::text(c.body, c.contentType); });
        auto transport = PXURLSessionOperation::create(request(path));
        // The transport is used here without the wrapper, so operation() has not set the pin and
        // it must be done by hand.
        transport->setSecurityPolicy(pinned);
        EXPECT_EQ(transport->responseString(), std::nullopt) << "no text before the answer";
        EXPECT_EQ(transport->responseStringEncoding(), 0u);
        bool done = false;
        // Both blocks end the wait; a failed request then shows up in the comparisons below
        // instead of as a wait that runs out.
        transport->setHTTPCompletionBlockWithSuccess([&](const std::optional<NSData>&) { done = true; },
                                                     [&](const NSErrorPtr&) { done = true; });
        transport->start();
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }));
        EXPECT_EQ(transport->responseStringEncoding(), c.encoding);
        EXPECT_EQ(transport->responseString(), c.text);
    }
}

TEST_F(OperationTest, WireCarriesTracingHeadersButLogsNoSecrets) {
    auto& config = LWNetworkingConfig::sharedInstance();
    // These settings are shared by the process, so they are taken back below to keep other tests
    // free of the extra headers.
    config.tribuneHttpHeaderTraceKey = "X-Trace";
    config.tribuneHttpHeaderSpanKey = "X-Span";
    config.tribuneHttpHeaderFlagKey = "X-Flags";
    std::vector<std::string> lines;
    LWNAdditionalLogger::setBlock(
        [&](int, const char*, int, const char*, const std::string& message) { lines.push_back(message); });

    auto r = request(std::string(KVRequestCache::kItemPath) + "?token=s3cret", 1);
    // Three kinds of value: text is sent as it stands, the span's number 7 is sent as the text
    // "7", and the flags are left out because they are a number.
    r->tracingValues = {{"tb_traceID", "trace-1"}, {"tb_spanID", 7}, {"tb_flags", 1}};
    Outcome outcome;
    auto op = operation(r, outcome);
    op->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return outcome.done; }));
    manager->waitForPendingWrites();
    send(request(std::string(KVRequestCache::kItemPath) + "?token=s3cret", 1));  // from the cache: logs the request

    LWNAdditionalLogger::setBlock(nullptr);
    config.tribuneHttpHeaderTraceKey.reset();
    config.tribuneHttpHeaderSpanKey.reset();
    config.tribuneHttpHeaderFlagKey.reset();

    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    // The cached second request never reached the server, so the last one recorded is still the
    // request that carried the tracing values.
    const KVServerRequest& sent = requests.back();
    EXPECT_EQ(sent.header("X-Trace"), "trace-1");
    EXPECT_EQ(sent.header("X-Span"), "7");
    EXPECT_FALSE(sent.hasHeader("X-Flags")) << "flags that are not text are not sent";
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

TEST_F(OperationTest, RequestTypeSelectsTheInnerOperation) {
    struct Case {
        std::optional<std::string> type;
        std::string expected;
    } cases[] = {{std::nullopt, "PXURLSessionOperation"},
                 {"", "PXURLSessionOperation"},
                 {"unknown", "PXURLSessionOperation"},
                 {"pxhttprequest", "PXURLSessionOperation"},
                 {"Custom", "CustomTransport"}};
    std::atomic<int> made{0};
    PXRequestTypeOperation::registerClass({"CustomTransport",
                                           [&](LWURLRequestPtr request, std::shared_ptr<NSURL> base) {
                                               ++made;
                                               // The factory returns an ordinary session operation,
                                               // so the expected name "CustomTransport" can come
                                               // only from the registration and not from the object
                                               // made.
                                               return PXHTTPRequestOperationProtocolPtr(
                                                   PXURLSessionOperation::create(std::move(request), std::move(base)));
                                           }},
                                          "custom");
    for (const Case& c : cases) {
        auto r = request(KVRequestCache::kItemPath);
        r->px_requestTypeName = c.type;
        EXPECT_EQ(PXHTTPRequestOperation::create(r)->requestClassName(), c.expected) << c.type.value_or("(none)");
    }
    // Only the last case may reach the factory; the four fallbacks must not call it.
    EXPECT_EQ(made.load(), 1);
    // The registry outlives this test and the factory refers to the local counter, so the entry
    // has to be removed before returning.
    PXRequestTypeOperation::unregisterClass("CustomTransport");
    EXPECT_EQ(PXRequestTypeOperation::operationForRequestType("custom"), std::nullopt);
}

TEST_F(OperationTest, ConcurrentRequestsEachGetTheirOwnAnswer) {
    constexpr int kCount = 24;
    // Sized once and never grown, since the completion blocks keep references to the elements and
    // a reallocation would leave those dangling.
    std::vector<Outcome> outcomes(kCount);
    std::vector<std::shared_ptr<LWHTTPRequestOperation>> ops;
    for (int i = 0; i < kCount; ++i) {
        // The 24 requests share 8 addresses, three for each: 3, 11 and 19 all ask for n=3. Equal
        // requests under way together must each complete, and different ones must not get each
        // other's body.
        auto r = request(std::string(KVRequestCache::kItemPath) + "?n=" + std::to_string(i % 8), 1);
        ops.push_back(operation(r, outcomes[i]));
        // Completions go to a global queue instead of the main one, so they can arrive on other
        // threads while the main run loop waits.
        ops.back()->setCompletionQueue(dispatch_get_global_queue(0, 0));
    }
    for (auto& op : ops) op->start();
    ASSERT_TRUE(RunLoop::main().runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done; });
    }));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(outcomes[i].succeeded) << i;
        // The expected text includes the quotes that json() keeps around a string. No hit count is
        // checked, because equal requests may or may not find an answer already stored.
        EXPECT_EQ(outcomes[i].json("query"), "\"n=" + std::to_string(i % 8) + "\"") << i;
    }
}

TEST_F(OperationTest, MockAnswersFromObjectFileTextOrError) {
    const auto file = container_.path() / "mock_item.json";
    kvtest::writeFile(file, std::string(R"({"from":"file"})"));
    struct Case {
        const char* record;
        // Sets the mock fields on a request that is otherwise the same for every case, so only the
        // described source decides the answer.
        std::function<void(LWURLRequest&)> describe;
        bool succeeds;
        std::string body;
    } cases[] = {
        {"object wins over file and text",
         [&](LWURLRequest& r) {
             r.lw_mockResponseObject = nlohmann::json{{"from", "object"}};
             r.lw_mockJsonFilePath = file.string();
             r.lw_mockResponseString = "text";
         },
         true, R"({"from":"object"})"},
        {"a plain string is no JSON object: the file is used",
         [&](LWURLRequest& r) {
             r.lw_mockResponseObject = nlohmann::json("plain");
             r.lw_mockJsonFilePath = file.string();
         },
         true, R"({"from":"file"})"},
        {"text alone", [](LWURLRequest& r) { r.lw_mockResponseString = "hello"; }, true, "hello"},
        {"block sets the text at start",
         [](LWURLRequest& r) { r.lw_mockBlock = [](LWURLRequest& inner) { inner.lw_mockResponseString = "late"; }; },
         true, "late"},
        {"error reaches the failure callback",
         [](LWURLRequest& r) { r.lw_mockError = NSError::errorWithDomain("Mock", 7); }, false, ""},
        {"error with data is still a failure",
         [](LWURLRequest& r) {
             // The body is expected to be empty although text was given: an error takes precedence
             // and the failure block does not copy data into the Outcome.
             r.lw_mockError = NSError::errorWithDomain("Mock", 8);
             r.lw_mockResponseString = "partial";
         },
         false, ""},
    };
    for (const Case& c : cases) {
        auto r = request(KVRequestCache::kItemPath, 1);
        c.describe(*r);
        auto outcome = send(r, true);
        EXPECT_EQ(outcome.succeeded, c.succeeds) << c.record;
        EXPECT_EQ(outcome.body, c.body) << c.record;
        if (!c.succeeds) EXPECT_TRUE(outcome.error && outcome.error->domain == "Mock") << c.record;
        // The requests use policy 1, which stores network answers, so an empty lookup shows that
        // mocking is what keeps the answer out.
        EXPECT_FALSE(manager->cachedResponseForRequest(*request(KVRequestCache::kItemPath, 1)))
            << c.record << ": a mock answer must not be stored";
    }
    // Checked once after all cases; a single one that slipped through to the server would raise
    // the count.
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 0);

    // No mock data, or an unreadable mock file: the network (and cache) as usual.
    auto unreadable = request(KVRequestCache::kItemPath, 1);
    unreadable->lw_mockJsonFilePath = (container_.path() / "missing.json").string();
    // The text is set to show the order of fallback: once a file path is given and cannot be read,
    // the request goes to the network and the text is passed over.
    unreadable->lw_mockResponseString = "not tried";
    auto real = send(unreadable, true);
    EXPECT_TRUE(real.succeeded);
    EXPECT_EQ(real.json("path"), "\"/lw/cache/item\"");
    EXPECT_EQ(hits(KVRequestCache::kItemPath), 1);
}

TEST_F(OperationTest, MockResponseDefaultsToJsonAndExplicitOneIsKept) {
    auto r = request(KVRequestCache::kItemPath);
    r->lw_mockResponseObject = nlohmann::json{{"a", 1}};
    Outcome outcome;
    auto op = std::static_pointer_cast<LWMockHTTPRequestOperation>(operation(r, outcome, true));
    op->start();
    // Checked straight after start() without turning the run loop, so the mock has to complete
    // within that call.
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(op->response()->statusCode(), 200);
    EXPECT_EQ(op->response()->MIMEType(), "application/json");
    EXPECT_TRUE(op->response()->headerLines().empty());
    EXPECT_EQ(op->responseString(), R"({"a":1})");
    // The type is the mock's own: another one is answered as set, and with
    // none the header fields speak.
    auto synthetic = std::dynamic_pointer_cast<LWMockURLResponse>(op->response());
    ASSERT_TRUE(synthetic);
    synthetic->mockMIMEType = "text/csv";
    // Read through the base type to make sure that callers who hold a plain NSURLResponse also get
    // the mock's own type.
    EXPECT_EQ(std::static_pointer_cast<NSURLResponse>(synthetic)->MIMEType(), "text/csv");
    synthetic->mockMIMEType.clear();
    // With the mock's type cleared the header fields decide, and this response has none, so the
    // result is empty.
    EXPECT_EQ(synthetic->MIMEType(), "");

    auto explicitResponse = httpResponse(r->URL()->absoluteString(), 418);
    auto r2 = request(KVRequestCache::kItemPath);
    r2->lw_mockResponse = explicitResponse;
    Outcome second;
    auto op2 = std::static_pointer_cast<LWMockHTTPRequestOperation>(operation(r2, second, true));
    op2->start();
    // Compares pointers: the response given on the request must come back as the same object, not
    // as a copy or a default 200.
    EXPECT_EQ(op2->response(), explicitResponse);
}

}  // namespace
