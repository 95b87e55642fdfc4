// A second event loop driven by the main run loop: its events are delivered
// while the loop runs, also while it waits with nothing of its own to do,
// and work posted from other threads still wakes the loop at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "Dispatch/Dispatch.h"

namespace {

// Events are bytes written to a pipe; wake() writes to a second one.
class PipeEventSource : public RunLoopEventSource {
public:
    PipeEventSource() {
        EXPECT_EQ(::pipe(events_), 0);
        EXPECT_EQ(::pipe(wakes_), 0);
    }
    ~PipeEventSource() override {
        for (int fd : {events_[0], events_[1], wakes_[0], wakes_[1]}) ::close(fd);
    }
    void send(char event) { EXPECT_EQ(::write(events_[1], &event, 1), 1); }

    bool dispatchPending() override {
        bool any = false;
        pollfd p{events_[0], POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            char c;
            if (::read(events_[0], &c, 1) != 1) break;
            delivered += c;
            any = true;
            if (c == 'q') RunLoop::main().stop();
        }
        return any;
    }
    void wait(double seconds) override {
        ++waits;
        waits.notify_all();
        pollfd p[2] = {{events_[0], POLLIN, 0}, {wakes_[0], POLLIN, 0}};
        // An idle loop waits "forever" (a deadline years away): no time-out.
        const int ms = seconds < 1e6 ? static_cast<int>(seconds * 1000) : -1;
        ::poll(p, 2, ms);
        if (p[1].revents & POLLIN) {
            char buffer[64];
            (void)::read(wakes_[0], buffer, sizeof buffer);
        }
        dispatchPending();
    }
    void wake() override {
        ++wakes;
        (void)::write(wakes_[1], "w", 1);
    }

    // Blocks until the loop has gone into its wait more than `count` times.
    void awaitWaitsBeyond(int count) {
        for (int seen = waits.load(); seen <= count; seen = waits.load()) waits.wait(seen);
    }

    std::string delivered;
    std::atomic<int> waits{0};
    std::atomic<int> wakes{0};

private:
    int events_[2];
    int wakes_[2];
};

class EventSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().adoptCurrentThreadAsMain();
        source = std::make_shared<PipeEventSource>();
        RunLoop::main().setEventSource(source);
    }
    void TearDown() override {
        RunLoop::main().setEventSource(nullptr);
        RunLoop::main().runUntilIdle();
    }
    std::shared_ptr<PipeEventSource> source;
};

}  // namespace

TEST_F(EventSourceTest, TheAppLoopDeliversTheSourcesEventsWhileItWaits) {
    // Nothing is posted to the main queue: only the source can end run().
    std::thread sender([&] {
        source->awaitWaitsBeyond(0);
        source->send('a');
        source->send('q');
    });
    RunLoop::main().run();
    sender.join();
    EXPECT_EQ(source->delivered, "aq");
    EXPECT_GT(source->waits, 0) << "the loop waited in the source";
}

TEST_F(EventSourceTest, PendingEventsGoOutWithTheLoopsOwnWorkAndPostsWakeTheWait) {
    source->send('x');
    bool ran = false;
    dispatch_async(dispatch_get_main_queue(), [&] { ran = true; });
    EXPECT_TRUE(RunLoop::main().runUntilIdle());
    EXPECT_EQ(source->delivered, "x");
    EXPECT_TRUE(ran);

    // A block posted from another thread while the app loop waits in the
    // source wakes the source's wait.
    const int wakesBefore = source->wakes;
    const int waitsBefore = source->waits;
    std::thread poster([&] {
        source->awaitWaitsBeyond(waitsBefore);
        dispatch_async(dispatch_get_main_queue(), [] { RunLoop::main().stop(); });
    });
    RunLoop::main().run();
    poster.join();
    EXPECT_GT(source->wakes, wakesBefore);

    // Without the source the loop no longer asks it.
    RunLoop::main().setEventSource(nullptr);
    source->send('y');
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(source->delivered, "x");
}
