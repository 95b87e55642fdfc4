/*
 * Exercises a C++ implementation of Grand Central Dispatch queues, groups and timer sources,
 * together with NSTimer, a main run loop and a clock that can be driven by hand. The fixture makes
 * the test thread the main thread and freezes time, so a test queues work, moves the clock with
 * advance or runFor, drains the loop, and then compares exact times and orders. Gate and
 * Rendezvous hold background blocks in place so that ordering is forced rather than hoped for. The
 * loop and the clock are shared by the whole process, so each fixture test has to finish its work
 * and cancel its timers. The last test does the same on real time and checks lower bounds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "Dispatch/Dispatch.h"

namespace {

// The two clocks start far apart, so a wall time compared with a monotonic time by mistake cannot
// match.
constexpr double kWallStart = 1'700'000'000.0;
constexpr double kMonoStart = 1000.0;

// A one-way gate that background work can wait on (bounded, so that a fault
// fails the test instead of hanging it).
class Gate {
public:
    void open() {
        {
            // The flag changes under the mutex so that a waiter cannot test it, find it false, and
            // then miss the notification before it has gone to sleep.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        cv_.notify_all();
    }
    // Returns false on time-out. The predicate is tested before sleeping, so a gate that is
    // already open lets the caller through at once, and spurious wake-ups are ignored.
    bool wait(double seconds = 5.0) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool open_ = false;
};

// Waits until `parties` threads have arrived; true when all did in time.
class Rendezvous {
public:
    explicit Rendezvous(int parties) : parties_(parties) {}
    // The arrival count is never reset, so one object serves one meeting: once the last party has
    // come, a further caller passes straight through. A caller that times out still counts as
    // arrived.
    bool arriveAndWait() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        cv_.notify_all();
        return cv_.wait_for(lock, std::chrono::seconds(5), [this] { return arrived_ >= parties_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int parties_;
    int arrived_ = 0;
};

dispatch_queue_t globalQueue() {
    return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT);
}

// Gives each test the same start: main thread adopted, manual clock at kWallStart and kMonoStart.
// Expected times can therefore be written as kMonoStart plus an offset.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Needed before a test touches the loop, because runUntilIdle aborts when called on a
        // thread other than the main one.
        RunLoop::main().adoptCurrentThreadAsMain();
        KVClock::useManualClock(kWallStart, kMonoStart);
    }
    void TearDown() override {
        // Every test leaves nothing behind: no queued work, no pending timer.
        EXPECT_TRUE(RunLoop::main().runUntilIdle(5));
        // A negative time means that no timer is pending. A repeating timer or source that a test
        // forgets to cancel shows up here instead of firing into the locals of a finished test.
        EXPECT_LT(RunLoop::main().nextFireTime(), 0);
        KVClock::useRealClock();
    }
    RunLoop& loop() { return RunLoop::main(); }
};

// ---------------------------------------------------------------- queues

TEST_F(DispatchTest, SerialQueuesKeepFifoOrderAndNeverOverlapUnderLoad) {
    // The vector has no lock on purpose: the serial queue under test is what must keep its writers
    // apart. The main thread reads it only after the group wait has succeeded.
    struct Lane {
        dispatch_queue_t queue;
        std::vector<int> seen;
        std::atomic<int> inFlight{0};
        std::atomic<bool> overlapped{false};
    };
    constexpr int kBlocks = 1000;
    // Lanes are held by pointer because their atomics cannot be moved, and because the blocks keep
    // raw Lane pointers that must stay valid.
    std::vector<std::unique_ptr<Lane>> lanes;
    for (int i = 0; i < 4; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->queue = dispatch_queue_create("com.test.lane" + std::to_string(i));
        lanes.push_back(std::move(lane));
    }
    // Targets change where work runs, never its order.
    dispatch_set_target_queue(lanes[1]->queue, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH));
    dispatch_set_target_queue(lanes[2]->queue, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND));
    dispatch_set_target_queue(lanes[3]->queue, dispatch_queue_create("com.test.intermediate"));

    auto group = dispatch_group_create();
    std::atomic<long> noise{0};
    // Each round submits one block to each of the four lanes and one to the global queue, 5000
    // blocks in all, so the lanes compete for threads while their order is checked.
    for (int i = 0; i < kBlocks; ++i) {
        for (auto& lane : lanes) {
            Lane* l = lane.get();
            dispatch_group_async(group, l->queue, [l, i] {
                // fetch_add returns the count before the increment, so anything but 0 means
                // another block of this lane is still between its two counter updates.
                if (l->inFlight.fetch_add(1) != 0) l->overlapped = true;
                l->seen.push_back(i);
                l->inFlight.fetch_sub(1);
            });
        }
        dispatch_group_async(group, globalQueue(), [&noise] { noise.fetch_add(1); });
    }
    // Zero means the group emptied within 10 seconds. The checks below depend on it, since they
    // read the lanes without a lock.
    ASSERT_EQ(dispatch_group_wait(group, 10), 0);

    std::vector<int> expected(kBlocks);
    std::iota(expected.begin(), expected.end(), 0);
    for (auto& lane : lanes) {
        EXPECT_FALSE(lane->overlapped) << dispatch_queue_get_label(lane->queue);
        EXPECT_EQ(lane->seen, expected) << dispatch_queue_get_label(lane->queue);
    }
    EXPECT_EQ(noise.load(), kBlocks);
}

TEST_F(DispatchTest, ConcurrentQueuesRunBlocksAtTheSameTime) {
    const dispatch_queue_t queues[] = {dispatch_queue_create("com.test.concurrent", DISPATCH_QUEUE_CONCURRENT),
                                       globalQueue()};
    for (const auto& queue : queues) {
        // Each block waits for all the others to have started: only a queue
        // that runs them side by side lets them all through.
        constexpr int kParties = 4;
        Rendezvous rendezvous(kParties);
        std::atomic<int> metAll{0};
        auto group = dispatch_group_create();
        for (int i = 0; i < kParties; ++i) {
            // If the queue ran these one by one, the first three would each give up after 5
            // seconds, 15 in all, which is past the 10 seconds the group wait allows. Side by
            // side, all four meet at once and metAll becomes 4.
            dispatch_group_async(group, queue, [&] {
                if (rendezvous.arriveAndWait()) metAll.fetch_add(1);
            });
        }
        ASSERT_EQ(dispatch_group_wait(group, 10), 0);
        EXPECT_EQ(metAll.load(), kParties) << dispatch_queue_get_label(queue);
    }
}

TEST_F(DispatchTest, BarrierWaitsForEarlierBlocksAndHoldsBackLaterOnes) {
    auto queue = dispatch_queue_create("com.test.barrier", DISPATCH_QUEUE_CONCURRENT);
    auto group = dispatch_group_create();
    Gate release;
    std::atomic<int> running{0};
    std::atomic<int> earlierDone{0};
    std::atomic<bool> barrierStarted{false}, barrierDone{false};
    // These start at -1 so that a barrier that never ran cannot be mistaken for one that counted
    // 0.
    std::atomic<int> runningBesideBarrier{-1}, earlierDoneAtBarrier{-1};
    std::atomic<int> laterBeforeBarrierEnded{0}, laterDone{0};

    for (int i = 0; i < 3; ++i) {
        dispatch_group_async(group, queue, [&] {
            running.fetch_add(1);
            release.wait();
            // Counted as done before it stops counting as running, so once running has dropped to
            // 0 all three blocks are already in earlierDone.
            earlierDone.fetch_add(1);
            running.fetch_sub(1);
        });
    }
    // The barrier is submitted outside the group functions, so it is entered by hand. Entering
    // before the submission keeps the group from emptying while the barrier is still to run.
    dispatch_group_enter(group);
    dispatch_barrier_async(queue, [&] {
        barrierStarted = true;
        // Both counts are taken inside the barrier and checked after the group is done. Correct
        // ordering gives 0 running and 3 finished, whatever the thread timing was.
        runningBesideBarrier = running.load();
        earlierDoneAtBarrier = earlierDone.load();
        barrierDone = true;
        dispatch_group_leave(group);
    });
    for (int i = 0; i < 3; ++i) {
        dispatch_group_async(group, queue, [&] {
            // Reads the flag that the barrier sets as its last step before leaving the group, so a
            // block that started beside the barrier is counted even if the barrier had already
            // begun.
            if (!barrierDone) laterBeforeBarrierEnded.fetch_add(1);
            laterDone.fetch_add(1);
        });
    }
    EXPECT_FALSE(barrierStarted) << "the barrier started while earlier blocks were still running";
    release.open();
    ASSERT_EQ(dispatch_group_wait(group, 10), 0);
    EXPECT_EQ(earlierDoneAtBarrier.load(), 3);
    EXPECT_EQ(runningBesideBarrier.load(), 0);
    EXPECT_EQ(laterBeforeBarrierEnded.load(), 0);
    EXPECT_EQ(laterDone.load(), 3);
}

TEST_F(DispatchTest, SyncCallersTakeTheirTurnWithoutExhaustingThePool) {
    // More callers than worker threads all wait on one serial queue whose
    // first block is held: the queue hands its turns to the waiting callers
    // instead of needing a free worker, so everything completes in order.
    auto serial = dispatch_queue_create("com.test.sync-target");
    auto group = dispatch_group_create();
    Gate release;
    std::vector<int> order;
    dispatch_group_async(group, serial, [&] {
        release.wait();
        order.push_back(-1);
    });
    constexpr int kCallers = 32;
    std::atomic<int> returned{0};
    for (int i = 0; i < kCallers; ++i) {
        dispatch_group_async(group, globalQueue(), [&, i] {
            // The push needs no lock because the serial queue admits one block at a time. The
            // index is captured by value, since the loop variable has moved on by the time the
            // block runs.
            dispatch_sync(serial, [&, i] { order.push_back(i); });
            returned.fetch_add(1);
        });
    }
    release.open();
    ASSERT_EQ(dispatch_group_wait(group, 10), 0);
    EXPECT_EQ(returned.load(), kCallers);
    // The 32 callers reach the serial queue in no fixed order, so only the total of 33 entries and
    // the leading -1 of the held block are checked.
    ASSERT_EQ(order.size(), kCallers + 1u);
    EXPECT_EQ(order.front(), -1);

    // From the main thread: earlier work first, then the block, on the caller.
    std::vector<std::string> steps;
    for (int i = 0; i < 50; ++i) dispatch_async(serial, [&] { steps.push_back("async"); });
    bool onCaller = false;
    // Being last in a FIFO queue, this block returns only after the 50 before it have run. That
    // gives 51 steps with "sync" at the end, and makes the plain vector readable here without a
    // lock.
    dispatch_sync(serial, [&] {
        steps.push_back("sync");
        onCaller = KVIsMainThread();
    });
    ASSERT_EQ(steps.size(), 51u);
    EXPECT_EQ(steps.back(), "sync");
    EXPECT_TRUE(onCaller);
}

TEST_F(DispatchTest, MainQueueSyncFromTheMainThreadRunsInline) {
    bool ran = false;
    std::string label;
    dispatch_sync(dispatch_get_main_queue(), [&] {
        ran = true;
        label = dispatch_current_queue_label();
    });
    EXPECT_TRUE(ran);  // without the loop having run
    EXPECT_EQ(label, "com.apple.main-thread");

    // From a background block it waits for the main thread's loop.
    std::atomic<bool> ranOnMain{false}, continued{false};
    dispatch_async(globalQueue(), [&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { ranOnMain = KVIsMainThread(); });
        continued = true;
    });
    // The loop has to turn for the inner dispatch_sync to be served. It must also wait for the
    // background block to finish afterwards, or continued could still be false when it returns.
    EXPECT_TRUE(loop().runUntilIdle(5));
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(continued);
}

TEST_F(DispatchTest, QueueLabelsAreSeenFromInsideTheirBlocks) {
    auto targeted = dispatch_queue_create("com.test.targeted");
    dispatch_set_target_queue(targeted, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH));
    // Each label is checked twice: from outside through the queue object, and from inside a block
    // running on that queue. The targeted row shows that a queue keeps its own label rather than
    // taking that of its target.
    const struct {
        dispatch_queue_t queue;
        std::string label;
    } cases[] = {
        {dispatch_get_main_queue(), "com.apple.main-thread"},
        {dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH), "com.apple.root.user-initiated-qos"},
        {dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), "com.apple.root.default-qos"},
        {dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_LOW), "com.apple.root.utility-qos"},
        {dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_BACKGROUND), "com.apple.root.background-qos"},
        {dispatch_queue_create("com.test.serial"), "com.test.serial"},
        {dispatch_queue_create("com.test.concurrent", DISPATCH_QUEUE_CONCURRENT), "com.test.concurrent"},
        {targeted, "com.test.targeted"},
    };
    std::mutex mutex;
    std::vector<std::string> seen(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(dispatch_queue_get_label(cases[i].queue), cases[i].label);
        dispatch_async(cases[i].queue, [&, i] {
            // The blocks run on several threads at once, hence the lock around the shared vector.
            // Writing by index keeps each result in its own row, whatever order the blocks finish
            // in.
            std::lock_guard lock(mutex);
            seen[i] = dispatch_current_queue_label();
        });
    }
    ASSERT_TRUE(loop().runUntilIdle(5));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(seen[i], cases[i].label);

    // dispatch_sync lends the caller's thread to the queue for the block only.
    EXPECT_EQ(dispatch_current_queue_label(), "com.apple.main-thread");
    std::string inside;
    dispatch_sync(targeted, [&] { inside = dispatch_current_queue_label(); });
    EXPECT_EQ(inside, "com.test.targeted");
    EXPECT_EQ(dispatch_current_queue_label(), "com.apple.main-thread");

    // A thread that runs no queue has no label and is not the main thread.
    std::string other = "unset";
    bool otherIsMain = true;
    std::thread([&] {
        other = dispatch_current_queue_label();
        otherIsMain = KVIsMainThread();
    }).join();
    EXPECT_EQ(other, "");
    EXPECT_FALSE(otherIsMain);
}

TEST_F(DispatchTest, QueueTargetedAtTheMainQueueRunsOnTheMainThread) {
    auto queue = dispatch_queue_create("com.test.on-main");
    dispatch_set_target_queue(queue, dispatch_get_main_queue());
    std::vector<int> order;
    // A plain bool and vector are enough, because the blocks run on the main thread, the same one
    // that reads them.
    bool allOnMain = true;
    for (int i = 0; i < 40; ++i) {
        dispatch_async(queue, [&, i] {
            order.push_back(i);
            allOnMain = allOnMain && KVIsMainThread();
        });
    }
    // An asynchronous block is not run inline even when the caller is already on the main thread.
    // Nothing happens until the loop turns.
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(loop().runUntilIdle(5));
    std::vector<int> expected(40);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(allOnMain);

    // A target that would close a cycle is refused; the queue keeps working.
    auto a = dispatch_queue_create("com.test.a");
    auto b = dispatch_queue_create("com.test.b");
    dispatch_set_target_queue(b, a);
    // With b already targeting a, this would make the chain a, b, a. The block sent to a below
    // shows that a still has somewhere to run.
    dispatch_set_target_queue(a, b);
    std::atomic<bool> ran{false};
    dispatch_async(a, [&] { ran = true; });
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_TRUE(ran);
}

// The hand-off without a thread switch runs where the queue would have
// started the block at once anyway, and nowhere else.
TEST_F(DispatchTest, RunIfFreeRunsHereOnlyWhereTheQueueWouldStartTheBlockAtOnce) {
    auto concurrent = dispatch_queue_create("com.test.free", DISPATCH_QUEUE_CONCURRENT);
    auto onMainTarget = dispatch_queue_create("com.test.free.on-main", DISPATCH_QUEUE_CONCURRENT);
    dispatch_set_target_queue(onMainTarget, dispatch_get_main_queue());
    // The test calls from the main thread, so the last two rows show that being on the right
    // thread is not enough: queues that end on the main thread are refused all the same. The
    // serial queue is refused even while idle.
    struct Case {
        const char* record;
        dispatch_queue_t queue;
        bool runsHere;
    } cases[] = {
        {"free concurrent queue", concurrent, true},
        {"global queue", globalQueue(), true},
        {"serial queue", dispatch_queue_create("com.test.free.serial"), false},
        {"main queue", dispatch_get_main_queue(), false},
        {"concurrent queue running on the main thread", onMainTarget, false},
    };
    for (const auto& c : cases) {
        const auto caller = std::this_thread::get_id();
        bool ran = false;
        std::string label;
        std::thread::id thread;
        // A true answer means the block has already finished on this thread, which is why its
        // results go into plain locals. A false answer means it was not run at all.
        const bool answered = KVDispatchRunIfFree(c.queue, [&] {
            ran = true;
            label = dispatch_current_queue_label();
            thread = std::this_thread::get_id();
        });
        EXPECT_EQ(answered, c.runsHere) << c.record;
        EXPECT_EQ(ran, c.runsHere) << c.record << ": a refused block must be left to the caller";
        if (c.runsHere) {
            EXPECT_EQ(thread, caller) << c.record;
            EXPECT_EQ(label, dispatch_queue_get_label(c.queue)) << c.record;
        }
    }

    // A barrier running (or waiting for earlier blocks) keeps everything
    // else out, and a barrier submitted during a block run here waits for it.
    Gate release, barrierRan;
    std::atomic<bool> earlyFinished{false};
    dispatch_async(concurrent, [&] {
        release.wait();
        earlyFinished = true;
    });
    dispatch_barrier_async(concurrent, [&] { barrierRan.open(); });
    // At this point one ordinary block holds the queue and the barrier waits behind it. An
    // ordinary block alone would not keep a concurrent queue busy, so the refusal comes from the
    // waiting barrier.
    EXPECT_FALSE(KVDispatchRunIfFree(concurrent, [] {})) << "ran beside a waiting barrier";
    release.open();
    ASSERT_TRUE(barrierRan.wait());
    dispatch_sync(concurrent, [] {});  // granted once the barrier has ended as well as run

    std::atomic<bool> innerDone{false}, barrierSawInnerDone{false};
    Gate secondBarrierRan;
    // The block run here must count as one of the queue's running blocks. The barrier submitted
    // from inside it therefore has to wait until innerDone is set, and records true.
    ASSERT_TRUE(KVDispatchRunIfFree(concurrent, [&] {
        dispatch_barrier_async(concurrent, [&] {
            barrierSawInnerDone = innerDone.load();
            secondBarrierRan.open();
        });
        // A round trip through the pool gives a barrier let out too early
        // every chance to run before the block ends.
        Gate roundTrip;
        dispatch_async(globalQueue(), [&] { roundTrip.open(); });
        EXPECT_TRUE(roundTrip.wait());
        innerDone = true;
    }));
    ASSERT_TRUE(secondBarrierRan.wait());
    EXPECT_TRUE(barrierSawInnerDone);
    EXPECT_TRUE(earlyFinished);
}

// ---------------------------------------------------------------- time

TEST_F(DispatchTest, ManualClockMovesOnlyWhenTold) {
    EXPECT_EQ(KVClock::wallNow(), kWallStart);
    EXPECT_EQ(KVClock::monotonicNow(), kMonoStart);
    EXPECT_TRUE(KVClock::isManual());
    KVClock::advance(2.5);
    EXPECT_EQ(KVClock::wallNow(), kWallStart + 2.5);
    EXPECT_EQ(KVClock::monotonicNow(), kMonoStart + 2.5);
    // Only the monotonic clock is checked after the negative step. It stays at +2.5, so deadlines
    // kept on it cannot move further away.
    KVClock::advance(-10);  // the monotonic clock never goes back
    EXPECT_EQ(KVClock::monotonicNow(), kMonoStart + 2.5);
    // Setting the wall clock leaves the monotonic one alone. Work scheduled by delay does not
    // shift when the device's time is changed.
    KVClock::setWall(kWallStart - 3600);  // the user sets the device's time back
    EXPECT_EQ(KVClock::wallNow(), kWallStart - 3600);
    EXPECT_EQ(KVClock::monotonicNow(), kMonoStart + 2.5);

    KVClock::useRealClock();
    EXPECT_FALSE(KVClock::isManual());
    const double a = KVClock::monotonicNow();
    const double b = KVClock::monotonicNow();
    EXPECT_LE(a, b);
    const double systemNow = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_NEAR(KVClock::wallNow(), systemNow, 1.0);
}

TEST_F(DispatchTest, SwappingClocksKeepsTheTimeLeftOfPendingWork) {
    bool ran = false;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_SEC), dispatch_get_main_queue(), [&] { ran = true; });
    // The block was due at 1005 on a clock reading 1000, so 5 seconds were left. On a clock that
    // starts at 50 the deadline becomes 55: running to 54.9 must not fire it, and running to 55.1
    // must.
    KVClock::useManualClock(kWallStart, 50.0);
    EXPECT_DOUBLE_EQ(loop().nextFireTime(), 55.0);
    loop().runFor(4.9);
    EXPECT_FALSE(ran);
    loop().runFor(0.2);
    EXPECT_TRUE(ran);
}

TEST_F(DispatchTest, DispatchAfterRunsOnlyOnceTheManualClockHasPassedItsTime) {
    const dispatch_queue_t queues[] = {dispatch_get_main_queue(), globalQueue(),
                                       dispatch_queue_create("com.test.after")};
    for (const auto& queue : queues) {
        SCOPED_TRACE(dispatch_queue_get_label(queue));
        std::atomic<bool> ran{false};
        // Computed anew in each pass, because each pass leaves the clock 5.001 seconds further on.
        const dispatch_time_t when = dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_SEC);
        dispatch_after(when, queue, [&] { ran = true; });
        EXPECT_DOUBLE_EQ(loop().nextFireTime(), when);
        ASSERT_TRUE(loop().runUntilIdle(5));
        EXPECT_FALSE(ran);
        // Stops 1 ms short of the deadline, and the next step ends 1 ms past it. Draining the loop
        // in between shows that runUntilIdle does not move the manual clock by itself.
        KVClock::advance(4.999);
        ASSERT_TRUE(loop().runUntilIdle(5));
        EXPECT_FALSE(ran);
        KVClock::advance(0.002);
        ASSERT_TRUE(loop().runUntilIdle(5));  // waits for the background queue too
        EXPECT_TRUE(ran);
        EXPECT_LT(loop().nextFireTime(), 0);
    }
}

TEST_F(DispatchTest, RunForStepsTheClockToEachDeadlineInOrder) {
    struct Fired {
        std::string name;
        double at;
        bool operator==(const Fired&) const = default;
    };
    std::vector<Fired> fired;
    // The name is copied into the block because the block runs long after this call has returned.
    // The list is captured by reference and outlives the loop runs.
    const auto after = [&](double seconds, std::string name) {
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [&fired, name] {
                           fired.push_back({name, KVClock::monotonicNow()});
                       });
    };
    // Submitted out of order on purpose. Blocks run by deadline, and the two due at +1 keep the
    // order in which they were submitted.
    after(3, "c");
    after(1, "a1");
    after(2, "b");
    after(1, "a2");
    after(9, "late");
    loop().runFor(5);
    const std::vector<Fired> expected = {
        {"a1", kMonoStart + 1}, {"a2", kMonoStart + 1}, {"b", kMonoStart + 2}, {"c", kMonoStart + 3}};
    EXPECT_EQ(fired, expected);
    // The clock ends at the full 5 seconds although the last deadline reached was +3, so runFor
    // covers its whole span and not just the way to the last event.
    EXPECT_EQ(KVClock::monotonicNow(), kMonoStart + 5);
    EXPECT_EQ(KVClock::wallNow(), kWallStart + 5);
    // This run ends exactly at +9, where "late" is due, so a deadline equal to the end of the span
    // still fires.
    loop().runFor(4);
    ASSERT_EQ(fired.size(), 5u);
    EXPECT_EQ(fired.back().name, "late");
}

// ---------------------------------------------------------------- NSTimer

TEST_F(DispatchTest, RepeatingTimerFiresOnScheduleUntilItInvalidatesItself) {
    std::vector<double> fireTimes;
    std::weak_ptr<NSTimer> weak;
    {
        // The callback is handed its own timer, so it can invalidate it without capturing a
        // shared_ptr. A captured one would keep the timer alive and defeat the weak_ptr check at
        // the end.
        auto timer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [&](const std::shared_ptr<NSTimer>& t) {
            fireTimes.push_back(KVClock::monotonicNow());
            if (fireTimes.size() == 3) t->invalidate();
        });
        EXPECT_TRUE(timer->isValid());
        EXPECT_EQ(timer->timeInterval(), 1.0);
        weak = timer;
    }
    EXPECT_FALSE(weak.expired()) << "the run loop keeps a scheduled timer";
    loop().runFor(2.5);
    EXPECT_EQ(fireTimes, (std::vector<double>{kMonoStart + 1, kMonoStart + 2}));
    loop().runFor(10);
    EXPECT_EQ(fireTimes, (std::vector<double>{kMonoStart + 1, kMonoStart + 2, kMonoStart + 3}));
    EXPECT_TRUE(weak.expired()) << "an invalidated timer is released";
}

TEST_F(DispatchTest, OneShotTimerFiresOnceAndFireKeepsARepeatingSchedule) {
    int oneShot = 0;
    auto once = NSTimer::scheduledTimerWithTimeInterval(2.0, false, [&](const auto&) { ++oneShot; });
    // A one-shot timer reports an interval of 0, not the 2 second delay it was created with.
    EXPECT_EQ(once->timeInterval(), 0.0);

    std::vector<double> ticks;
    auto repeating = NSTimer::scheduledTimerWithTimeInterval(
        2.0, true, [&](const auto&) { ticks.push_back(KVClock::monotonicNow()); });
    loop().runFor(1);
    repeating->fire();  // an extra tick now; the schedule stays at +2, +4, ...
    // Runs from +1 to +6. The extra tick at +1 has not shifted the schedule, so the regular ones
    // come at +2, +4 and +6.
    loop().runFor(5);
    EXPECT_EQ(ticks, (std::vector<double>{kMonoStart + 1, kMonoStart + 2, kMonoStart + 4, kMonoStart + 6}));
    EXPECT_EQ(oneShot, 1);
    EXPECT_FALSE(once->isValid());
    once->fire();  // an invalid timer does nothing
    EXPECT_EQ(oneShot, 1);

    // A clock jump does not bunch the missed ticks: one tick, then on schedule.
    ticks.clear();
    // The clock jumps from +6 to +9.5, past the tick due at +8. It is delivered once, at +9.5, and
    // the next one stays on the original grid at +10 rather than moving to +11.5.
    KVClock::advance(3.5);
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_EQ(ticks, (std::vector<double>{kMonoStart + 9.5}));
    EXPECT_EQ(loop().nextFireTime(), kMonoStart + 10);
    repeating->invalidate();
    EXPECT_FALSE(repeating->isValid());
}

TEST_F(DispatchTest, MovingTheFireDatePostponesTheNextTickAndTheScheduleFollowsIt) {
    std::vector<double> ticks;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(
        4.0, true, [&](const auto&) { ticks.push_back(KVClock::monotonicNow()); });
    // Fire dates are wall-clock times, while the recorded ticks are monotonic. Both clocks advance
    // together here, so the offsets agree.
    EXPECT_DOUBLE_EQ(timer->fireDate(), kWallStart + 4);
    loop().runFor(3);
    timer->setFireDate(KVClock::wallNow() + 4);  // at +3: the tick due at +4 moves to +7
    EXPECT_DOUBLE_EQ(timer->fireDate(), kWallStart + 7);
    // Runs from +3 to +11. The moved tick comes at +7 and the next one a full interval later at
    // +11. The old grid would have given +4 and +8.
    loop().runFor(8);
    EXPECT_EQ(ticks, (std::vector<double>{kMonoStart + 7, kMonoStart + 11}));

    // A date in the past fires at the next turn of the loop, once.
    ticks.clear();
    timer->setFireDate(kWallStart);
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_EQ(ticks, (std::vector<double>{kMonoStart + 11}));
    timer->invalidate();
    timer->setFireDate(KVClock::wallNow() + 1);
    loop().runFor(10);
    EXPECT_EQ(ticks.size(), 1u) << "an invalidated timer stays off";
    // Zero is the fire date of an invalidated timer. The setFireDate call above did not bring the
    // old schedule back.
    EXPECT_EQ(timer->fireDate(), 0);
}

// ---------------------------------------------------------------- run loop

TEST_F(DispatchTest, RunUntilIdleWaitsForBackgroundWorkThatPostsBack) {
    // The background block cannot finish before the loop has started
    // running: the gate opens from a main-queue block.
    Gate gate;
    // Written only from main-queue blocks, so the steps need no lock. Their order records the two
    // round trips through the background queue.
    std::vector<std::string> steps;
    dispatch_async(globalQueue(), [&] {
        gate.wait();
        dispatch_async(dispatch_get_main_queue(), [&] {
            steps.push_back("main 1");
            dispatch_async(globalQueue(),
                           [&] { dispatch_async(dispatch_get_main_queue(), [&] { steps.push_back("main 2"); }); });
        });
    });
    dispatch_async(dispatch_get_main_queue(), [&] {
        steps.push_back("opened");
        gate.open();
    });
    EXPECT_TRUE(loop().runUntilIdle(5));
    EXPECT_EQ(steps, (std::vector<std::string>{"opened", "main 1", "main 2"}));
}

TEST_F(DispatchTest, RunUntilIdleWaitsForOutstandingActivities) {
    Gate gate;
    bool answered = false;
    // The loop knows nothing of a plain std::thread. Without this count it could report idle after
    // the gate block, before the answer has been posted.
    loop().beginActivity();
    std::thread request([&] {
        gate.wait();
        dispatch_async(dispatch_get_main_queue(), [&] {
            answered = true;
            // Ended inside the main-queue block, after the answer is stored, so the loop cannot
            // count as idle between the two.
            loop().endActivity();
        });
    });
    dispatch_async(dispatch_get_main_queue(), [&] { gate.open(); });
    EXPECT_TRUE(loop().runUntilIdle(5));
    EXPECT_TRUE(answered);
    request.join();

    loop().beginActivity();
    // The manual clock stands still here, so this limit has to run out in real time.
    EXPECT_FALSE(loop().runUntilIdle(0.02)) << "an activity that never ends times out";
    loop().endActivity();
}

TEST_F(DispatchTest, RunReturnsOnStopFromAnyThread) {
    int ticks = 0;
    dispatch_async(dispatch_get_main_queue(), [&] { ++ticks; });
    // The stop may arrive before or after run() begins. Either way the block already queued on the
    // main queue must have run, so ticks is 1.
    dispatch_async(globalQueue(), [] { RunLoop::main().stop(); });
    loop().run();
    EXPECT_EQ(ticks, 1);

    dispatch_async(dispatch_get_main_queue(), [] { RunLoop::main().stop(); });
    loop().run();

    // A stop sent before the loop runs is kept for it.
    loop().stop();
    loop().run();
}

TEST_F(DispatchTest, RunLetsAnotherThreadDriveTheManualClock) {
    int fired = 0;
    // The returned timer can be dropped, because the run loop keeps it until it has fired.
    NSTimer::scheduledTimerWithTimeInterval(1.0, false, [&](const auto&) {
        ++fired;
        RunLoop::main().stop();
    });
    // run() does not advance a manual clock by itself. The advance from this pool thread has to
    // make the timer due and get a waiting loop to notice it, or run() would not return.
    dispatch_async(globalQueue(), [] { KVClock::advance(1.0); });
    loop().run();
    EXPECT_EQ(fired, 1);
}

// ---------------------------------------------------------------- groups

TEST_F(DispatchTest, GroupNotifiesAndWaitsLikeTheQueuesItCovers) {
    auto group = dispatch_group_create();
    std::atomic<int> done{0};
    int doneWhenNotified = -1;
    for (int i = 0; i < 50; ++i) dispatch_group_async(group, globalQueue(), [&] { done.fetch_add(1); });
    dispatch_group_notify(group, dispatch_get_main_queue(), [&] { doneWhenNotified = done.load(); });
    EXPECT_TRUE(loop().runUntilIdle(5));
    EXPECT_EQ(doneWhenNotified, 50);

    // Manual enter/leave: the wait times out while entered, then succeeds.
    auto manual = dispatch_group_create();
    bool notified = false;
    dispatch_group_enter(manual);
    dispatch_group_enter(manual);
    dispatch_group_notify(manual, dispatch_get_main_queue(), [&] { notified = true; });
    // A nonzero result means the wait timed out. The group was entered twice, so the single leave
    // below brings the count to 1 and the notification still has to wait.
    EXPECT_NE(dispatch_group_wait(manual, 0.01), 0);
    dispatch_group_leave(manual);
    // A group that is still entered does not keep the loop busy: runUntilIdle returns true
    // although one leave is outstanding.
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_FALSE(notified);
    std::thread leaver([&] { dispatch_group_leave(manual); });
    EXPECT_EQ(dispatch_group_wait(manual, -1), 0);
    leaver.join();
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_TRUE(notified);

    // Notifying an empty group runs the block on its queue straight away.
    bool emptyNotified = false;
    dispatch_group_notify(dispatch_group_create(), dispatch_get_main_queue(), [&] { emptyNotified = true; });
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_TRUE(emptyNotified);
}

// ---------------------------------------------------------------- timer sources

TEST_F(DispatchTest, TimerSourceTicksOnItsQueueUntilCancelled) {
    std::mutex mutex;
    std::vector<double> ticks;
    std::vector<std::string> labels;
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, globalQueue());
    // The source owns its handler, so a strong reference captured in the handler would form a
    // cycle and the source would never be released.
    std::weak_ptr<DispatchSource> weak = source;
    dispatch_source_set_timer(source, DISPATCH_TIME_NOW, 1 * NSEC_PER_SEC, 0);
    dispatch_source_set_event_handler(source, [&, weak] {
        std::lock_guard lock(mutex);
        ticks.push_back(KVClock::monotonicNow());
        labels.push_back(dispatch_current_queue_label());
        if (ticks.size() == 3) dispatch_source_cancel(weak.lock());
    });
    loop().runFor(2);
    EXPECT_TRUE(ticks.empty()) << "a source starts suspended";
    dispatch_resume(source);  // its start time has passed: it fires at once
    // The source was due from +0 but is resumed at +2, so the missed times give one tick at once,
    // then +3 and +4. Exact times from a pool thread also mean that runFor lets the handler finish
    // before it moves the clock on.
    loop().runFor(10);
    EXPECT_EQ(ticks, (std::vector<double>{kMonoStart + 2, kMonoStart + 3, kMonoStart + 4}));
    EXPECT_EQ(labels, std::vector<std::string>(3, "com.apple.root.default-qos"));
    EXPECT_NE(dispatch_source_testcancel(source), 0);
}

TEST_F(DispatchTest, TimerSourceStopsWhenReleasedAndMergesMissedTicks) {
    int ticks = 0;
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), NSEC_PER_SEC, 0);
    dispatch_source_set_event_handler(source, [&] { ++ticks; });
    dispatch_resume(source);
    loop().runFor(2.5);
    EXPECT_EQ(ticks, 2);

    // The clock goes from +2.5 to +6.5, past +3, +4, +5 and +6. The handler runs once for all of
    // them, and the next tick stays on the grid at +7.
    KVClock::advance(4.0);  // four periods pass at once
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop().nextFireTime(), kMonoStart + 7);

    dispatch_suspend(source);
    // While suspended the clock runs on to +9.5. The ticks due at +7, +8 and +9 are held back and
    // become a single one on resume.
    loop().runFor(3);
    EXPECT_EQ(ticks, 3);
    dispatch_resume(source);  // the missed tick comes at once
    ASSERT_TRUE(loop().runUntilIdle(5));
    EXPECT_EQ(ticks, 4);

    // Drops the last reference without a cancel. Releasing the source must also take its timer out
    // of the loop.
    source.reset();
    EXPECT_LT(loop().nextFireTime(), 0);
    loop().runFor(5);
    EXPECT_EQ(ticks, 4);
}

TEST_F(DispatchTest, ATimerSourceNeverRunsItsHandlerTwiceAtOnce) {
    // On a concurrent queue, firings that come while the handler still runs
    // wait for it and are merged into one more run after it.
    auto queue = dispatch_queue_create("com.test.timer-target", DISPATCH_QUEUE_CONCURRENT);
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0, running = 0, mostAtOnce = 0;
    Gate release;
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, queue);
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), NSEC_PER_SEC, 0);
    dispatch_source_set_event_handler(source, [&] {
        int run;
        {
            std::lock_guard lock(mutex);
            run = ++started;
            // Records the highest number of handlers seen running together. It stays at 1 unless
            // two runs overlap.
            mostAtOnce = std::max(mostAtOnce, ++running);
        }
        changed.notify_all();
        // Only the first run is held, and it waits without the mutex. Holding the mutex here would
        // block the main thread, whose checks need it.
        if (run == 1) release.wait();
        {
            std::lock_guard lock(mutex);
            --running;
        }
        changed.notify_all();
    });
    dispatch_resume(source);
    // The predicate is evaluated with the mutex held, so it can read the plain counters. It
    // returns false if the state is not reached within 5 seconds.
    const auto waitUntil = [&](auto pred) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), pred);
    };

    // The loop is not run here: advancing the clock is itself enough to send the firing to a
    // background queue.
    KVClock::advance(1);
    ASSERT_TRUE(waitUntil([&] { return started == 1; }));
    // Three more periods pass while the first run is held. A block queued
    // after them starts only once every earlier block of the queue has.
    for (int i = 0; i < 3; ++i) KVClock::advance(1);
    Gate markerRan;
    dispatch_async(queue, [&] { markerRan.open(); });
    ASSERT_TRUE(markerRan.wait());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(started, 1) << "a firing started the handler while its previous run was going";
    }

    release.open();
    ASSERT_TRUE(waitUntil([&] { return started == 2 && running == 0; }));
    // Without the cancel the repeating source would stay pending and fail the check in TearDown.
    dispatch_source_cancel(source);
    Gate drained;
    // A barrier starts only after the earlier blocks have ended, so a surplus handler run already
    // queued would be counted before the final checks.
    dispatch_barrier_async(queue, [&] { drained.open(); });
    ASSERT_TRUE(drained.wait());
    std::lock_guard lock(mutex);
    EXPECT_EQ(started, 2) << "the firings during the held run make one run after it";
    EXPECT_EQ(mostAtOnce, 1);
}

TEST_F(DispatchTest, SettingASourceTimerAgainReplacesItsSchedule) {
    std::vector<double> ticks;
    auto source = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, dispatch_get_main_queue());
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, NSEC_PER_SEC), NSEC_PER_SEC, 0);
    dispatch_source_set_event_handler(source, [&] { ticks.push_back(KVClock::monotonicNow()); });
    dispatch_resume(source);
    loop().runFor(1.5);
    // Now a one-shot 5 s later: the old period is gone.
    dispatch_source_set_timer(source, dispatch_time(DISPATCH_TIME_NOW, 5 * NSEC_PER_SEC), 0, 0);
    loop().runFor(10);
    EXPECT_EQ(ticks, (std::vector<double>{kMonoStart + 1, kMonoStart + 6.5}));
    EXPECT_LT(loop().nextFireTime(), 0);
}

// ---------------------------------------------------------------- misuse

TEST_F(DispatchTest, MisuseAbortsWithAClearMessage) {
    // In this style the child process starts the test binary afresh instead of only forking. That
    // matters because the pool's threads are already running, and a fork copies just the calling
    // thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto queue = dispatch_queue_create("com.test.self");
            dispatch_sync(queue, [&] { dispatch_sync(queue, [] {}); });
        },
        "dispatch_sync on serial queue \"com.test.self\" from a block already running on it");
    EXPECT_DEATH(dispatch_group_leave(dispatch_group_create()), "without a matching dispatch_group_enter");
    EXPECT_DEATH(std::thread([] { RunLoop::main().runUntilIdle(); }).join(), "must be called on the main thread");
}

}  // namespace

// ---------------------------------------------------------------- real clock

TEST(DispatchRealClock, DelayedWorkAndTimersFireOnTime) {
    RunLoop::main().adoptCurrentThreadAsMain();
    ASSERT_FALSE(KVClock::isManual());
    auto group = dispatch_group_create();
    const dispatch_time_t when = dispatch_time(DISPATCH_TIME_NOW, 20 * NSEC_PER_MSEC);
    std::atomic<double> firedAt{0};
    dispatch_group_enter(group);
    dispatch_after(when, dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT), [&] {
        firedAt = KVClock::monotonicNow();
        dispatch_group_leave(group);
    });
    // The main thread blocks here without running the loop, so a delayed block for a background
    // queue must fire without the loop's help.
    ASSERT_EQ(dispatch_group_wait(group, 5), 0);
    // Only the lower bound is checked. A busy machine may run the block late, but it must not run
    // early.
    EXPECT_GE(firedAt.load(), when);

    double timerFiredAt = 0;
    // Taken before the timer is created, so it can only be at or before the timer's own due time,
    // and the comparison below holds even if this thread is delayed in between.
    const double timerDue = KVClock::monotonicNow() + 0.02;
    NSTimer::scheduledTimerWithTimeInterval(0.02, false, [&](const auto&) {
        timerFiredAt = KVClock::monotonicNow();
        RunLoop::main().stop();
    });
    RunLoop::main().run();
    EXPECT_GE(timerFiredAt, timerDue);
}
