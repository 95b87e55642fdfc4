/*
 * Exercises a notification center from registration through posting to removal: filtering,
 * delivery order, lifetimes, delivery through the main run loop, and use from several threads.
 * Most tests share a fixture that gives each of them a fresh center and a log of strings, so one
 * comparison shows both who was called and in what order. The center does not keep a plain
 * observer alive, so tests hold observers in locals, and dropping one is itself a case under test.
 * Weak pointers to captured payloads show when a stored block has been destroyed.
 */
#include "Foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

class Thing : public NSObject {};

class NotificationTest : public ::testing::Test {
protected:
    // Main-queue delivery and KVIsMainThread depend on which thread is main, so the test's own
    // thread takes that role and can drive the loop itself.
    void SetUp() override { RunLoop::main().adoptCurrentThreadAsMain(); }

    std::shared_ptr<NSNotificationCenter> center = std::make_shared<NSNotificationCenter>();
    std::vector<std::string> calls;

    // An observer that records "<tag>:<name>" for each delivery.
    id observe(const std::string& tag, const std::string& name, const id& object) {
        // The caller must keep the returned id: once its last owner is gone, deliveries to this
        // observer stop.
        id observer = std::make_shared<Thing>();
        center->addObserver(
            observer, [this, tag](const NSNotification& n) { calls.push_back(tag + ":" + n.name); }, name, object);
        return observer;
    }
};

TEST_F(NotificationTest, FiltersByNameAndObjectIdentityInRegistrationOrder) {
    id obj1 = std::make_shared<Thing>(), obj2 = std::make_shared<Thing>();
    // An empty name or a null object leaves that side unfiltered. The ids are not read again; they
    // keep the observers alive through the posts.
    id a = observe("A", "N", nullptr);
    id b = observe("B", "", obj1);
    id c = observe("C", "N", obj1);
    id d = observe("D", "M", nullptr);

    // A matches by name, B by object and C by both, while D waits for another name.
    center->postNotificationName("N", obj1);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:N", "B:N", "C:N"}));
    calls.clear();
    center->postNotificationName("N", obj2);  // same class, other object
    EXPECT_EQ(calls, (std::vector<std::string>{"A:N"}));
    calls.clear();
    // A post without an object does not satisfy a filter on obj1, so B and C stay silent.
    center->postNotificationName("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"A:N"}));
    calls.clear();
    // B takes a name it never asked for, and comes before D because it was registered first.
    center->postNotificationName("M", obj1);
    EXPECT_EQ(calls, (std::vector<std::string>{"B:M", "D:M"}));
}

TEST_F(NotificationTest, DeliversObjectAndUserInfo) {
    id sender = std::make_shared<Thing>();
    NSNotification seen;
    id observer = std::make_shared<Thing>();
    center->addObserver(observer, [&](const NSNotification& n) { seen = n; }, "Paid", nullptr);
    // The values are held as std::any, and any_cast needs the exact type stored. A bare literal
    // would arrive as const char*, so the string is built explicitly, while 42 is stored as int.
    center->postNotificationName("Paid", sender, {{"orderNo", std::string("Q123")}, {"amount", 42}});
    EXPECT_EQ(seen.name, "Paid");
    EXPECT_EQ(seen.object, sender);
    EXPECT_EQ(std::any_cast<std::string>(seen.userInfo.at("orderNo")), "Q123");
    EXPECT_EQ(std::any_cast<int>(seen.userInfo.at("amount")), 42);
}

TEST_F(NotificationTest, ReleasedObserverIsSkippedAndItsBlockFreed) {
    auto payload = std::make_shared<int>(1);
    std::weak_ptr<int> watch = payload;
    int count = 0;
    id observer = std::make_shared<Thing>();
    center->addObserver(observer, [&count, payload](const NSNotification&) { ++count; }, "N", nullptr);
    // Leaves the block's captured copy as the sole owner, so watch expires exactly when the block
    // is destroyed.
    payload.reset();
    center->postNotificationName("N");
    EXPECT_EQ(count, 1);
    observer.reset();
    center->postNotificationName("N");
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(watch.expired());  // the dead entry was pruned, its block destroyed
}

TEST_F(NotificationTest, DeadObjectFilterMatchesNothing) {
    id filter = std::make_shared<Thing>();
    id observer = observe("A", "N", filter);
    filter.reset();
    // An expired filter must not be mistaken for an absent one, nor compare equal to the null
    // object of this post.
    center->postNotificationName("N", nullptr);
    // A new object could land at a dead one's address, so a bare saved address would not be enough
    // to tell them apart.
    center->postNotificationName("N", std::make_shared<Thing>());
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationTest, ChangesDuringAPostAreSafe) {
    // The block captures these by reference, so second may still be null when first registers; it
    // is set before the post starts.
    id second;
    id late;
    id first = std::make_shared<Thing>();
    center->addObserver(
        first,
        [&](const NSNotification&) {
            calls.push_back("first");
            center->removeObserver(first);   // itself
            center->removeObserver(second);  // one not yet called
            // This matches the name being posted, but the running post does not reach it; the next
            // one does.
            late = observe("late", "N", nullptr);
            // By now first and second are gone and late wants another name, so third alone hears
            // "Inner". It logs that before the outer post reaches it, hence "third:Inner" ahead of
            // "third:N".
            center->postNotificationName("Inner");  // re-entrant post
        },
        "N", nullptr);
    second = observe("second", "N", nullptr);
    id third = observe("third", "", nullptr);

    center->postNotificationName("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third:Inner", "third:N"}));
    calls.clear();
    center->postNotificationName("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"third:N", "late:N"}));
}

TEST_F(NotificationTest, RemovesSelectively) {
    id obj = std::make_shared<Thing>();
    id observer = std::make_shared<Thing>();
    // One observer gets four entries: each of two names, with and without an object filter.
    for (const char* name : {"N", "M"}) {
        center->addObserver(observer, [this](const NSNotification& n) { calls.push_back("any:" + n.name); }, name, nullptr);
        center->addObserver(observer, [this](const NSNotification& n) { calls.push_back("obj:" + n.name); }, name, obj);
    }
    // Takes out just the entry registered with this name and this object. The unfiltered "N" entry
    // is not a match for obj and still answers.
    center->removeObserver(observer, "N", obj);
    center->postNotificationName("N", obj);
    center->postNotificationName("M", obj);
    EXPECT_EQ(calls, (std::vector<std::string>{"any:N", "any:M", "obj:M"}));
    calls.clear();
    // The empty name means any name, so the object alone decides: "obj:M" goes and "any:M" stays.
    center->removeObserver(observer, "", obj);
    center->postNotificationName("M", obj);
    EXPECT_EQ(calls, (std::vector<std::string>{"any:M"}));
    calls.clear();
    center->removeObserver(observer);
    center->postNotificationName("M", obj);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationTest, BlockTokensLiveUntilRemoved) {
    auto payload = std::make_shared<int>(0);
    std::weak_ptr<int> watch = payload;
    int count = 0;
    // Here the center owns the observer it returns, unlike one passed to addObserver, so dropping
    // the token does not end delivery.
    id token = center->addObserverForName("N", nullptr, nullptr, [&count, payload](const NSNotification&) { ++count; });
    ASSERT_NE(token, nullptr);
    payload.reset();
    std::weak_ptr<NSObject> weakToken = token;
    token.reset();  // the center keeps it
    center->postNotificationName("N");
    EXPECT_EQ(count, 1);
    // The locked pointer lives until the end of this statement; after it the center's release is
    // what lets weakToken expire.
    center->removeObserver(weakToken.lock());
    center->postNotificationName("N");
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(weakToken.expired());
}

TEST_F(NotificationTest, MainQueueObserverRunsOnTheMainRunLoop) {
    std::atomic<int> delivered{0};
    std::atomic<bool> onMain{false};
    std::string received;
    id token = center->addObserverForName("Net", nullptr, dispatch_get_main_queue(), [&](const NSNotification& n) {
        onMain = KVIsMainThread();
        received = std::any_cast<std::string>(n.userInfo.at("k"));
        ++delivered;
    });
    std::thread poster([&] { center->postNotificationName("Net", nullptr, {{"k", std::string("v")}}); });
    // Joining first proves the post has returned, so a zero count means the delivery is waiting in
    // the queue and is not merely late.
    poster.join();
    EXPECT_EQ(delivered, 0);  // queued, not run on the poster's thread
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return delivered == 1; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(received, "v");

    // Posted on the main thread, a main-queue observer runs before the post returns.
    center->postNotificationName("Net", nullptr, {{"k", std::string("w")}});
    EXPECT_EQ(delivered, 2);
    EXPECT_EQ(received, "w");

    // Removed before the loop ran: the queued delivery is dropped.
    std::thread late([&] { center->postNotificationName("Net", nullptr, {{"k", std::string("x")}}); });
    late.join();
    // The delivery is already queued here, so the removal has to be noticed when the loop gets to
    // it.
    center->removeObserver(token);
    EXPECT_TRUE(RunLoop::main().runUntilIdle());
    EXPECT_EQ(delivered, 2);
}

TEST_F(NotificationTest, ConcurrentPostsAndRegistrations) {
    std::atomic<int> stable{0};
    id keeper = std::make_shared<Thing>();
    // Registered before the threads start and kept to the end, so it must see each of the 4 * 500
    // = 2000 posts once.
    center->addObserver(keeper, [&](const NSNotification&) { ++stable; }, "Tick", nullptr);
    constexpr int kThreads = 4, kPosts = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i) center->postNotificationName("Tick");
        });
    // How many posts a short-lived observer sees depends on timing, so this total is not checked.
    // It is atomic because several posters may add to it at once.
    std::atomic<int> churn{0};
    for (int i = 0; i < 200; ++i) {
        id transient = std::make_shared<Thing>();
        center->addObserver(transient, [&](const NSNotification&) { ++churn; }, "Tick", nullptr);
        // Odd turns remove the observer explicitly; even turns let it die at the end of the scope,
        // so both ways out run against live posts.
        if (i % 2) center->removeObserver(transient);
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(stable, kThreads * kPosts);
}

TEST(NotificationDefaultCenterTest, IsOneInstance) {
    EXPECT_EQ(NSNotificationCenter::defaultCenter(), NSNotificationCenter::defaultCenter());
    // Two null pointers would also compare equal, so the identity check needs this one beside it.
    EXPECT_NE(NSNotificationCenter::defaultCenter(), nullptr);
}

}  // namespace
