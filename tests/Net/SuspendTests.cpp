// Suspending a task whose transfer is under way, against the local server:
// the held transfer takes no more bytes until it is resumed, then its body
// arrives whole.
#include <future>
#include <thread>

#include "LocalServer/KVRequestCacheServer.h"
#include "NetTestSupport.h"

using namespace nettest;

class SuspendTest : public NetTest {
protected:
    // A short request run to its end: every transfer command queued before
    // it has been carried out by the engine once it completes.
    void engineRoundTrip(const std::shared_ptr<NSURLSession>& session) {
        Outcome probe = run(session, NSURLRequest(url(KVServerHost::API, "/health")));
        ASSERT_EQ(probe.status(), 200) << probe.describe();
    }
};

TEST_F(SuspendTest, HeldTransferTakesNoBytesUntilResumedThenArrivesWhole) {
    KVRequestCache::HeldAnswer answer(server());
    auto session = mainQueueSession();
    auto out = std::make_shared<Outcome>();
    auto task = session->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, KVRequestCache::kHeldPath)), recorder(out));
    task->suspend();  // never resumed yet: nothing to hold, the task stays as made
    task->resume();
    const auto head = static_cast<int64_t>(answer.head().size());
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return task->countOfBytesReceived() == head; }, 10));

    task->suspend();
    EXPECT_EQ(task->state(), NSURLSessionTaskStateSuspended);
    // A held task is no activity: waiting for idle returns with it still held.
    engineRoundTrip(session);
    const int64_t held = task->countOfBytesReceived();

    // The rest reaches this side's socket; the engine turns over it twice
    // and must leave it there.
    answer.release();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.restWritten(); }, 10));
    engineRoundTrip(session);
    engineRoundTrip(session);
    EXPECT_EQ(held, head);
    EXPECT_EQ(task->countOfBytesReceived(), held) << "bytes arrived while the task was suspended";
    EXPECT_EQ(out->calls, 0);
    EXPECT_EQ(task->state(), NSURLSessionTaskStateSuspended);

    task->resume();
    // Running again; on a busy machine the engine may already have finished
    // the rest by the time the state is read.
    EXPECT_NE(task->state(), NSURLSessionTaskStateSuspended);
    EXPECT_TRUE(RunLoop::main().runUntilIdle(20));
    ASSERT_EQ(out->calls, 1);
    EXPECT_EQ(out->status(), 200) << out->describe();
    EXPECT_TRUE(text(out->data) == answer.head() + answer.rest()) << "the body did not arrive whole";
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
    task->suspend();  // completed: stays so
    EXPECT_EQ(task->state(), NSURLSessionTaskStateCompleted);
}

TEST_F(SuspendTest, CancelWhileHeldEndsOnceAndTheEngineGoesOn) {
    KVRequestCache::HeldAnswer answer(server());
    auto session = mainQueueSession();
    auto out = std::make_shared<Outcome>();
    auto task = session->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, KVRequestCache::kHeldPath)), recorder(out));
    task->resume();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return task->countOfBytesReceived() > 0; }, 10));
    task->suspend();
    engineRoundTrip(session);
    answer.release();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return answer.restWritten(); }, 10));
    engineRoundTrip(session);
    EXPECT_EQ(out->calls, 0);
    task->cancel();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->errorCode(), NSURLErrorCancelled);
    // The held transfer's handle goes back to the engine's pool: the next
    // transfers (which take it) run normally.
    engineRoundTrip(session);
    engineRoundTrip(session);
}

TEST_F(SuspendTest, TheLastOfQuickSuspendsAndResumesDecides) {
    auto session = mainQueueSession();
    auto out = std::make_shared<Outcome>();
    auto task = session->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/health")), recorder(out));
    task->resume();
    // Before the transfer has begun, and from another thread in between.
    task->suspend();
    std::thread([&] { task->resume(); }).join();
    task->suspend();
    task->resume();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->status(), 200) << out->describe();

    // Suspended right after its resume: whether its transfer had begun or
    // not, nothing reaches the caller until resume. The server answers only
    // once the suspend has been carried out, so the answer cannot slip in
    // between the two calls on a busy machine.
    std::promise<void> answer;
    std::shared_future<void> answered = answer.get_future().share();
    server().route(KVServerHost::API, "GET", "/held-health", [answered](const KVServerRequest&) {
        answered.wait();
        return KVServerResponse::envelope(nullptr);
    });
    auto held = std::make_shared<Outcome>();
    auto second = session->dataTaskWithRequest(NSURLRequest(url(KVServerHost::API, "/held-health")), recorder(held));
    second->resume();
    second->suspend();
    engineRoundTrip(session);
    answer.set_value();
    engineRoundTrip(session);
    EXPECT_EQ(held->calls, 0);
    EXPECT_EQ(second->countOfBytesReceived(), 0);
    second->resume();
    EXPECT_TRUE(RunLoop::main().runUntilIdle(10));
    EXPECT_EQ(held->calls, 1);
    EXPECT_EQ(held->status(), 200) << held->describe();
}
