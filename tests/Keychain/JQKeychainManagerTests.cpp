/*
 * Exercises a JSON store that lives in memory and is saved as one generic password item in the
 * keychain. Updates change the memory copy at once, while writes run later on the store's queue
 * and start only after writing has been allowed or forced. Each fixture test gets its own keychain
 * file and drops the shared instance around itself, so the first sharedInstance() call stands for
 * an app launch and loads the stored item. Log records and observed keychain calls are gathered
 * under one mutex, because they can come from the queue. Tests therefore drain the queue before
 * they check the item, the calls or the log.
 */
#include "KeychainTestSupport.h"

#include "Dispatch/Dispatch.h"
#include "JQKeychainManager/JQKeychainLogger.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Security/Security.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <thread>
#include <mutex>
#include <vector>

namespace {

using kvtest::bytes;
using kvtest::readFile;
using kvtest::text;
using kvtest::writeFile;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

// Owns its strings: the logger hands over file and prefix as raw pointers, and copying them lets a
// record outlive the callback.
struct LogRecord {
    int level;
    std::string file;
    int line;
    std::string prefix;
    std::string message;
};

// The whole store is a single item under this account, and the expected log messages spell the
// same name out.
constexpr const char* kAccount = "kJQKeychainData";

// Hooks, logger block, log sink and shared instance are process-wide, so whatever SetUp installs
// must be undone in TearDown or it leaks into the next test.
class KeychainManagerTest : public kvtest::KeychainFileFixture {
protected:
    void SetUp() override {
        // The base runs first so that the keychain already points at the temporary file when a new
        // instance loads.
        KeychainFileFixture::SetUp();
        JQKeychainManager::resetSharedInstanceForTesting();
        JQKeychainLogger::setBlock([this](int level, const char* file, int line, const char* prefix,
                                          const std::string& message) {
            std::lock_guard lk(mutex_);
            records_.push_back({level, file, line, prefix, message});
        });
        // Swallows the general log output during the test and keeps the earlier sink so that
        // TearDown can put it back.
        previousSink_ = KVSetLogSink([](const std::string&) {});
    }
    void TearDown() override {
        JQKeychainManager::resetSharedInstanceForTesting();
        // The block captures this fixture, so it has to go before the members it writes to are
        // destroyed.
        JQKeychainLogger::setBlock(nullptr);
        KVSetLogSink(previousSink_);
        // The slow-load test switches to a manual clock; without this step later tests would run
        // on frozen time.
        if (KVClock::isManual()) KVClock::useRealClock();
        KeychainFileFixture::TearDown();
    }

    // Puts an item into the keychain as an earlier launch would have left it.
    void storeItem(const std::string& data, SecAccessibility accessible = kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly) {
        SecItemQuery q = genericPassword(kAccount);
        // The default class is the one the manager itself writes with, so a later write updates
        // such an item in place. Passing another class sets up the replacement path instead.
        q.accessible = accessible;
        q.valueData = bytes(data);
        // A failed ASSERT leaves only this helper, not the calling test, which would go on without
        // the item.
        ASSERT_EQ(SecItemAdd(q), errSecSuccess);
    }

    // Looks the item up by account alone, so it is found whatever its accessibility. This is
    // itself a CopyMatching call that a counting observer records, so check operations() before
    // calling it. Failures other than not-found also give nullopt.
    std::optional<SecItemResult> storedItem() {
        SecItemQuery q = genericPassword(kAccount);
        q.returnData = true;
        q.returnAttributes = true;
        SecItemResult r;
        if (SecItemCopyMatching(q, &r) != errSecSuccess) return std::nullopt;
        return r;
    }

    // The store as the keychain holds it; null when there is no item.
    json storedJSON() {
        auto item = storedItem();
        if (!item) return nullptr;
        // Parsing throws on text that is not JSON, which gtest reports as a failure of the test.
        return json::parse(text(*item->data));
    }

    // An empty block submitted with dispatch_sync returns once the blocks queued before it have
    // run. It must not be called from the queue itself, which would wait for itself forever.
    static void drain(const std::shared_ptr<JQKeychainManager>& manager) {
        dispatch_sync(manager->syncQueue(), [] {});
    }

    std::vector<std::string> messages() {
        // Hands out a copy made under the lock, so that assertions can run while the queue is
        // still logging.
        std::lock_guard lk(mutex_);
        std::vector<std::string> out;
        for (const auto& r : records_) out.push_back(r.message);
        return out;
    }
    std::vector<LogRecord> records() {
        std::lock_guard lk(mutex_);
        return records_;
    }
    void clearRecords() {
        std::lock_guard lk(mutex_);
        records_.clear();
    }

    // Counts the keychain calls made from now on.
    void countOperations() {
        // The observer captures this fixture; the base TearDown removes it through
        // SecKeychainResetTestHooks. Earlier entries in operations_ are not cleared, so a test
        // should call this once.
        SecKeychainSetOperationObserver([this](SecKeychainOperation op) {
            std::lock_guard lk(mutex_);
            operations_.push_back(op);
        });
    }
    std::vector<SecKeychainOperation> operations() {
        std::lock_guard lk(mutex_);
        return operations_;
    }

    // Guards records_ and operations_, which the test thread reads while the queue may be
    // appending.
    std::mutex mutex_;
    std::vector<LogRecord> records_;
    std::vector<SecKeychainOperation> operations_;
    KVLogSink previousSink_;
};

using Op = SecKeychainOperation;

TEST_F(KeychainManagerTest, FirstLaunchFindsNoItemAndStartsEmpty) {
    auto manager = JQKeychainManager::sharedInstance();
    EXPECT_EQ(manager, JQKeychainManager::sharedInstance());
    EXPECT_EQ(manager->getObjectForKey("uuid"), std::nullopt);
    // An empty store is an empty object, not JSON null.
    EXPECT_EQ(manager->memData(), json::object());
    EXPECT_FALSE(manager->needSync());
    EXPECT_FALSE(manager->canSync());
    EXPECT_EQ(dispatch_queue_get_label(manager->syncQueue()), "com.tarvelle.brisval.keychain-queue");

    auto logged = records();
    // Exactly one record shows that the load ran once: the second sharedInstance() call and the
    // lookup of a missing key log nothing.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, 3);
    EXPECT_EQ(logged[0].prefix, "JQKeychain");
    EXPECT_THAT(logged[0].file, HasSubstr("JQKeychainManager.cpp"));
    EXPECT_GT(logged[0].line, 0);
    EXPECT_EQ(logged[0].message, "KeyChain - key:kJQKeychainData; 4. SecItemCopyMatching failed: -25300");
}

// Follows one store through both sides of the write permission: changes pile up in memory, are
// flushed when writing is allowed, and from then on are written one by one.
TEST_F(KeychainManagerTest, ChangesWaitInMemoryUntilWritingIsAllowed) {
    auto manager = JQKeychainManager::sharedInstance();
    manager->updateObject(json("5B1D-UUID"), "uuid");
    manager->updateObject(json{{"userId", "42"}}, "kUserInfoKey");
    EXPECT_EQ(manager->getObjectForKey("uuid"), json("5B1D-UUID"));
    EXPECT_EQ(manager->getObjectForKey("kUserInfoKey"), (json{{"userId", "42"}}));
    EXPECT_TRUE(manager->needSync());
    // Draining first gives a wrongly queued write the chance to run, so the missing item below
    // really shows that nothing was written.
    drain(manager);
    EXPECT_EQ(storedItem(), std::nullopt);

    manager->setCanSynchrnized();
    // Allowing writing is enough to save both waiting changes; no further update is needed.
    drain(manager);
    EXPECT_FALSE(manager->needSync());
    EXPECT_EQ(storedJSON(), (json{{"uuid", "5B1D-UUID"}, {"kUserInfoKey", {{"userId", "42"}}}}));
    auto item = storedItem();
    EXPECT_EQ(item->attributes->accessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    EXPECT_EQ(item->attributes->service, "");
    // Written in the pretty-printed form, one member per line.
    EXPECT_THAT(text(*item->data), HasSubstr("\n  \"uuid\": \"5B1D-UUID\""));

    // Allowing again writes nothing by itself; the next change is written.
    countOperations();
    manager->setCanSynchrnized();
    drain(manager);
    // Nothing was pending, so not even a lookup is made.
    EXPECT_TRUE(operations().empty());
    manager->updateObject(json(7), "n");
    drain(manager);
    // The item exists with the right accessibility, so a write is one lookup followed by an update
    // in place.
    EXPECT_EQ(operations(), (std::vector<Op>{Op::CopyMatching, Op::Update}));
    EXPECT_EQ(storedJSON()["n"], 7);

    // Successful writes leave no record of their own: the list holds the load's not-found message
    // and one line per update.
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "KeyChain - key:kJQKeychainData; 4. SecItemCopyMatching failed: -25300",
                              "update keychain for key: uuid",
                              "update keychain for key: kUserInfoKey",
                              "update keychain for key: n",
                          }));
}

TEST_F(KeychainManagerTest, ForceSynchronizeWritesBeforeWritingIsAllowed) {
    auto manager = JQKeychainManager::sharedInstance();
    manager->updateObject(json("v"), "k");
    // A plain synchronize obeys the permission, so the change stays in memory even after the queue
    // has run.
    manager->synchronize();
    drain(manager);
    EXPECT_EQ(storedItem(), std::nullopt);
    manager->forceSynchronize();
    drain(manager);
    EXPECT_EQ(storedJSON(), (json{{"k", "v"}}));
    // Forcing writes once without granting the permission, so later updates still wait.
    EXPECT_FALSE(manager->canSync());
}

TEST_F(KeychainManagerTest, NilValueRemovesAndNilKeyStillWrites) {
    auto manager = JQKeychainManager::sharedInstance();
    manager->setCanSynchrnized();
    manager->updateObject(json{{"token", "t"}}, "kUserInfoKey");
    manager->updateObject(json("id"), "QV_Device_UUIDString");
    // A missing value means removal, so the key disappears from the item instead of being stored
    // as null.
    manager->updateObject(std::nullopt, "kUserInfoKey");
    drain(manager);
    EXPECT_EQ(manager->getObjectForKey("kUserInfoKey"), std::nullopt);
    EXPECT_EQ(storedJSON(), (json{{"QV_Device_UUIDString", "id"}}));

    // Removing a key that is not there, or updating without a key, leaves the
    // store as it is but still writes it.
    countOperations();
    manager->updateObject(json("ignored"), std::nullopt);
    manager->updateObject(std::nullopt, "absent");
    drain(manager);
    // Two calls, each with its own lookup and update, even though the contents did not change.
    EXPECT_EQ(operations(), (std::vector<Op>{Op::CopyMatching, Op::Update, Op::CopyMatching, Op::Update}));
    EXPECT_EQ(storedJSON(), (json{{"QV_Device_UUIDString", "id"}}));
    EXPECT_THAT(messages(), ::testing::Contains("update keychain for key: (null)"));
}

// Covers an item saved under a different accessibility class. The store must take over its
// contents and save them again under its own class.
TEST_F(KeychainManagerTest, ItemOfAnotherAccessibilityIsReplaced) {
    storeItem(R"({"uuid":"OLD"})", kSecAttrAccessibleWhenUnlocked);
    auto manager = JQKeychainManager::sharedInstance();
    // The load finds the item despite its class, which is what lets the old value survive the
    // replacement.
    EXPECT_EQ(manager->getObjectForKey("uuid"), json("OLD"));
    EXPECT_TRUE(messages().empty());

    countOperations();
    manager->setCanSynchrnized();
    manager->updateObject(json("NEW"), "QV_Device_UUIDString");
    drain(manager);
    // The first lookup misses because of the class, yet the add is refused as a duplicate, since
    // accessibility is not part of an item's key. Deleting the old item then lets the second add
    // succeed.
    EXPECT_EQ(operations(), (std::vector<Op>{Op::CopyMatching, Op::Add, Op::Delete, Op::Add}));
    auto item = storedItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->attributes->accessible, kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly);
    // OLD is still there because the write carries the whole memory copy, not just the changed
    // key.
    EXPECT_EQ(storedJSON(), (json{{"uuid", "OLD"}, {"QV_Device_UUIDString", "NEW"}}));
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "update keychain for key: QV_Device_UUIDString",
                              "KeyChain - Item with key:kJQKeychainData was already in keychain, we will "
                              "delete it firstly.",
                          }));
}

// One stored text that cannot serve as a store. The flag separates text the parser rejects, which
// is logged, from text that parses but yields an empty store without a message, such as an array.
struct StoredText {
    const char* name;
    std::string data;
    bool logsConversionFailure;
};

// Found by gtest through argument-dependent lookup; failures then show the case name instead of a
// dump of the bytes.
void PrintTo(const StoredText& t, std::ostream* os) { *os << t.name; }

class KeychainManagerLoadTest : public KeychainManagerTest, public ::testing::WithParamInterface<StoredText> {};

TEST_P(KeychainManagerLoadTest, UnusableItemGivesAnEmptyStore) {
    storeItem(GetParam().data);
    auto manager = JQKeychainManager::sharedInstance();
    // Loading has to end in a usable empty object whatever was stored, including a valid array
    // like [1, 2].
    EXPECT_EQ(manager->memData(), json::object());
    const std::string step7 = "KeyChain - key:kJQKeychainData; 7. convert to dic failed";
    if (GetParam().logsConversionFailure)
        EXPECT_EQ(messages(), std::vector<std::string>{step7});
    else
        EXPECT_TRUE(messages().empty());

    // The store still works, and the first allowed write replaces the item.
    manager->updateObject(json(true), "flag");
    // The change above was made while writing was not yet allowed, so this call is what triggers
    // the write.
    manager->setCanSynchrnized();
    drain(manager);
    EXPECT_EQ(storedJSON(), (json{{"flag", true}}));
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    StoredTexts, KeychainManagerLoadTest,
    ::testing::Values(StoredText{"NotJSON", "{\"uuid\": ", true},
                      StoredText{"Empty", "", true},
                      StoredText{"TrailingGarbage", "{} x", true},
                      // The platform's parser takes no bare values at the top level.
                      StoredText{"BareNumber", "5", true},
                      StoredText{"BareString", "\"text\"", true},
                      StoredText{"Array", "[1, 2]", false},
                      StoredText{"EmptyObject", "{}", false}),
    [](const ::testing::TestParamInfo<StoredText>& info) { return info.param.name; });

// Shows that each update queues the contents as they were at that moment, not a reference to the
// live store.
TEST_F(KeychainManagerTest, QuickUpdatesQueueOneWholeSnapshotEach) {
    auto manager = JQKeychainManager::sharedInstance();
    manager->setCanSynchrnized();

    // Hold the queue so both writes are queued before either runs.
    std::promise<void> release;
    // A shared_future can be copied into the block, which a plain future cannot.
    std::shared_future<void> released = release.get_future().share();
    dispatch_async(manager->syncQueue(), [released] { released.wait(); });
    manager->updateObject(json("a"), "first");
    manager->updateObject(json("b"), "second");
    // Installed while the queue is still held, so neither write can slip past the observer.
    countOperations();
    // The second write fails, so the keychain shows what the first one held.
    SecKeychainInjectFailure(Op::Update, errSecIO);
    // Until this call the queue is stuck in the block above; draining before it would never
    // return.
    release.set_value();
    drain(manager);

    // The first write finds no item and adds one; the second finds it and fails in the update.
    EXPECT_EQ(operations(), (std::vector<Op>{Op::CopyMatching, Op::Add, Op::CopyMatching, Op::Update}));
    // By the time the first write ran, memory already held both keys. Only "first" is stored, so
    // its snapshot was taken when the update was made.
    EXPECT_EQ(storedJSON(), (json{{"first", "a"}}));
    EXPECT_THAT(messages(), ::testing::Contains("KeyChain - key:kJQKeychainData; 1. SecItemUpdate failed: -36"));
    // The memory copy stays authoritative and the next write carries everything.
    EXPECT_EQ(manager->getObjectForKey("second"), json("b"));
    manager->updateObject(json("c"), "third");
    drain(manager);
    EXPECT_EQ(storedJSON(), (json{{"first", "a"}, {"second", "b"}, {"third", "c"}}));
}

// One way for a write to fail: the statuses to inject per operation and the messages the write
// must then log.
struct FailurePath {
    const char* name;
    std::vector<std::pair<Op, OSStatus>> failures;
    std::vector<std::string> expected;  // records of the write, in order
};

void PrintTo(const FailurePath& f, std::ostream* os) { *os << f.name; }

class KeychainManagerWriteFailureTest : public KeychainManagerTest,
                                        public ::testing::WithParamInterface<FailurePath> {};

TEST_P(KeychainManagerWriteFailureTest, FailedWriteIsLoggedAndDropped) {
    // The old item has another accessibility class, so an undisturbed write would go through
    // lookup, add, delete and a second add. That gives each case a different step to break.
    storeItem(R"({"old":1})", kSecAttrAccessibleWhenUnlocked);
    auto manager = JQKeychainManager::sharedInstance();
    manager->setCanSynchrnized();
    clearRecords();
    // Injected after the load, because a failure waiting for CopyMatching would otherwise be used
    // up by the load's own lookup.
    for (auto [op, status] : GetParam().failures) SecKeychainInjectFailure(op, status);
    manager->updateObject(json{{"token", "secret-session"}}, "kUserInfoKey");
    drain(manager);

    auto logged = messages();
    ASSERT_FALSE(logged.empty());
    logged.erase(logged.begin());  // "update keychain for key: ..."
    EXPECT_EQ(logged, GetParam().expected);
    for (const auto& r : records()) {
        EXPECT_EQ(r.level, 3);
        // Failure messages may name the account and the status but must not carry the stored
        // value.
        EXPECT_THAT(r.message, Not(HasSubstr("secret-session")));
    }
    // The failed write does not roll the change back; memory keeps it.
    EXPECT_EQ(manager->getObjectForKey("kUserInfoKey"), (json{{"token", "secret-session"}}));
}

// A failed lookup ends the write at once, and an add failing with -36 is not a duplicate, so
// nothing is deleted. When the delete fails, the second add is still tried and returns -25299,
// because the old item is still in place.
INSTANTIATE_TEST_SUITE_P(
    Paths, KeychainManagerWriteFailureTest,
    ::testing::Values(
        FailurePath{"LookUp",
                    {{Op::CopyMatching, errSecInteractionNotAllowed}},
                    {"KeyChain - key:kJQKeychainData; 3. SecItemCopyMatching failed: -25308"}},
        FailurePath{"FirstAdd",
                    {{Op::Add, errSecIO}},
                    {"KeyChain - key:kJQKeychainData; 2. SecItemAdd failed: -36"}},
        FailurePath{"DeleteOfTheOldItem",
                    {{Op::Delete, errSecIO}},
                    {"KeyChain - Item with key:kJQKeychainData was already in keychain, we will delete it firstly.",
                     "KeyChain - key:kJQKeychainData; 5. SecItemDelete failed: -36",
                     "KeyChain - key:kJQKeychainData; 2. SecItemAdd failed: -25299"}}),
    [](const ::testing::TestParamInfo<FailurePath>& info) { return info.param.name; });

TEST_F(KeychainManagerTest, ReadFailureOtherThanNotFoundGivesAnEmptyStore) {
    storeItem(R"({"uuid":"KEPT"})");
    // Has to come before sharedInstance(), which performs the load. The item exists, so the empty
    // store below comes from the failed read alone.
    SecKeychainInjectFailure(Op::CopyMatching, errSecInteractionNotAllowed);
    auto manager = JQKeychainManager::sharedInstance();
    EXPECT_EQ(manager->memData(), json::object());
    EXPECT_EQ(messages(),
              std::vector<std::string>{"KeyChain - key:kJQKeychainData; 4. SecItemCopyMatching failed: -25308"});
}

TEST_F(KeychainManagerTest, UnserialisableStoreKeepsThePreviousItem) {
    auto manager = JQKeychainManager::sharedInstance();
    manager->setCanSynchrnized();
    manager->updateObject(json("good"), "a");
    drain(manager);
    // The byte 0xff cannot occur in UTF-8, so the memory copy can hold this string but the store
    // can no longer be turned into JSON text.
    manager->updateObject(json(std::string("bad\xff", 4)), "b");
    drain(manager);
    EXPECT_THAT(messages(), ::testing::Contains("KeyChain - key:kJQKeychainData; 8. convert to data failed"));
    // The change no longer counts as pending although it was not written; a later update has to
    // trigger the next attempt.
    EXPECT_FALSE(manager->needSync());
    EXPECT_EQ(storedJSON(), (json{{"a", "good"}}));

    // Removing the bad value makes the store convertible again, and the next writes go through.
    manager->updateObject(std::nullopt, "b");
    drain(manager);
    EXPECT_EQ(storedJSON(), (json{{"a", "good"}}));
    manager->updateObject(json("next"), "c");
    drain(manager);
    EXPECT_EQ(storedJSON(), (json{{"a", "good"}, {"c", "next"}}));
}

TEST_F(KeychainManagerTest, SlowLoadIsReportedOnly) {
    // The two delays lie on either side of the two-second limit: 1.5 must pass silently, 2.5 must
    // be reported.
    for (double delay : {1.5, 2.5}) {
        SCOPED_TRACE(delay);
        // Each round needs a new instance, since only a fresh load is timed.
        JQKeychainManager::resetSharedInstanceForTesting();
        clearRecords();
        KVClock::useManualClock(1'700'000'000.0);
        // Time moves only inside the lookup, so the load seems to last exactly the chosen delay
        // without any real waiting.
        SecKeychainSetOperationObserver([delay](Op op) {
            if (op == Op::CopyMatching) KVClock::advance(delay);
        });
        auto manager = JQKeychainManager::sharedInstance();
        auto logged = records();
        ASSERT_FALSE(logged.empty());
        logged.erase(logged.begin());  // the not-found record of the read
        if (delay < 2.0) {
            EXPECT_TRUE(logged.empty());
        } else {
            // A slow load gives two records: the bare account name at level 6, then the timeout
            // message at level 3.
            ASSERT_EQ(logged.size(), 2u);
            EXPECT_EQ(logged[0].level, 6);
            EXPECT_EQ(logged[0].message, kAccount);
            EXPECT_EQ(logged[1].level, 3);
            EXPECT_EQ(logged[1].message, "keychain timeout: kJQKeychainData");
        }
        // The report has no other effect: the store still accepts changes.
        manager->updateObject(json(1), "k");
        EXPECT_EQ(manager->getObjectForKey("k"), json(1));
        SecKeychainResetTestHooks();
    }
}

TEST_F(KeychainManagerTest, RelaunchReadsBackWhatWasWrittenEvenWithAWipedContainer) {
    kvtest::TempDir container;
    // The container sits in a directory separate from the keychain file, so wiping it cannot
    // remove the item.
    KVAppContainer::setRoot((container.path() / "app").string());
    {
        auto manager = JQKeychainManager::sharedInstance();
        manager->updateObject(json("8C1F0E2A-UUID"), "uuid");
        manager->setCanSynchrnized();
        manager->updateObject(json{{"userId", "7"}, {"token", "tok"}}, "kUserInfoKey");
        // The write must have finished before the instance is dropped, or the relaunch might find
        // no item.
        drain(manager);
    }
    // The app is deleted and installed again: its container is new and empty.
    JQKeychainManager::resetSharedInstanceForTesting();
    fs::remove_all(container.path() / "app");
    KVAppContainer::setRoot((container.path() / "app").string());

    auto relaunched = JQKeychainManager::sharedInstance();
    EXPECT_EQ(relaunched->getObjectForKey("uuid"), json("8C1F0E2A-UUID"));
    EXPECT_EQ(relaunched->getObjectForKey("kUserInfoKey"), (json{{"userId", "7"}, {"token", "tok"}}));
    // Permission to write is not saved with the data; each launch has to grant it again.
    EXPECT_FALSE(relaunched->canSync());

    // Changes made before writing is allowed die with the process.
    relaunched->updateObject(json("lost"), "pending");
    JQKeychainManager::resetSharedInstanceForTesting();
    EXPECT_EQ(JQKeychainManager::sharedInstance()->getObjectForKey("pending"), std::nullopt);
}

TEST_F(KeychainManagerTest, DamagedKeychainFileIsReplacedByAnEmptyStore) {
    writeFile(keychainPath_, "\x01\x02 not a keychain");
    auto manager = JQKeychainManager::sharedInstance();
    EXPECT_EQ(manager->memData(), json::object());
    // To the manager a damaged file looks like a missing item: the status is -25300, the same as
    // on a first launch.
    EXPECT_EQ(messages(),
              std::vector<std::string>{"KeyChain - key:kJQKeychainData; 4. SecItemCopyMatching failed: -25300"});
    // The unreadable bytes are kept unchanged beside the keychain rather than overwritten.
    EXPECT_EQ(readFile(keychainPath_.string() + ".corrupt"), "\x01\x02 not a keychain");

    manager->updateObject(json("u"), "uuid");
    manager->setCanSynchrnized();
    drain(manager);
    EXPECT_EQ(storedJSON(), (json{{"uuid", "u"}}));
}

TEST_F(KeychainManagerTest, SessionNeverAppearsInTheFileOrTheLog) {
    const std::string token = "eyJhbGciOi.session.9d2c";
    auto manager = JQKeychainManager::sharedInstance();
    manager->setCanSynchrnized();
    manager->updateObject(json{{"userId", "1001"}, {"token", token}}, "kUserInfoKey");
    drain(manager);
    // Shows that the token was really stored; otherwise the searches below would pass on an empty
    // item.
    ASSERT_EQ(storedJSON()["kUserInfoKey"]["token"], token);

    const std::string contents = readFile(keychainPath_);
    EXPECT_THAT(contents, Not(HasSubstr(token)));
    // Even the store's own keys are hidden, because the whole JSON text is the item's data.
    EXPECT_THAT(contents, Not(HasSubstr("kUserInfoKey")));
    EXPECT_THAT(contents, Not(HasSubstr("1001")));
    for (const auto& m : messages()) EXPECT_THAT(m, Not(HasSubstr(token)));
}

TEST_F(KeychainManagerTest, ReadersAndWritersOnManyThreads) {
    auto manager = JQKeychainManager::sharedInstance();
    manager->setCanSynchrnized();
    constexpr int kThreads = 6, kPerThread = 20;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Thread and index make each key unique, for example "k3-17", so no thread can
                // overwrite another's value.
                const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                manager->updateObject(json(i), key);
                EXPECT_EQ(manager->getObjectForKey(key), json(i));
            }
        });
    }
    // Joining before draining ensures that the writes of every update are already queued when the
    // drain is submitted.
    for (auto& th : threads) th.join();
    drain(manager);
    EXPECT_EQ(storedJSON().size(), static_cast<size_t>(kThreads * kPerThread));
    // All 120 keys must be there and match memory. If snapshots were written out of order, an
    // older one could end up last and miss keys.
    EXPECT_EQ(storedJSON(), manager->memData());
}

TEST(JQKeychainLoggerTest, NothingIsDeliveredWithoutABlock) {
    JQKeychainLogger::setBlock(nullptr);
    EXPECT_FALSE(JQKeychainLogger::block());
    JQKeychainLog(3, "dropped %s", "x");  // must simply do nothing

    std::vector<std::string> got;
    JQKeychainLogger::setBlock([&](int, const char*, int, const char*, const std::string& m) { got.push_back(m); });
    EXPECT_TRUE(JQKeychainLogger::block());
    JQKeychainLog(3, "key: %s; status %d", "acct", -25300);
    // Removes the block before the local vector it captures by reference goes out of scope.
    JQKeychainLogger::setBlock(nullptr);
    // A single entry shows that the message logged without a block was dropped, not kept for later
    // delivery.
    EXPECT_EQ(got, std::vector<std::string>{"key: acct; status -25300"});
}

}  // namespace
