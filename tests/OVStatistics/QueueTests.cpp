// The event queue: batching, real-time events, refused and unanswered
// batches, and what the queue file keeps across a restart.
#include <sys/mount.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "StatisticsTestSupport.h"

using ovstest::StatisticsTest;
using Answer = ovstest::TestDelegate::Answer;

namespace {

class ManualClockTest : public StatisticsTest {
protected:
    void SetUp() override {
        KVClock::useManualClock(1.7e9);
        StatisticsTest::SetUp();
    }
    void TearDown() override {
        StatisticsTest::TearDown();
        KVClock::useRealClock();
    }
};

std::vector<size_t> batchSizes(ovstest::TestDelegate& delegate) {
    std::vector<size_t> sizes;
    for (const auto& upload : delegate.uploads()) sizes.push_back(upload.envelope["events"].size());
    return sizes;
}

}  // namespace

TEST_F(StatisticsTest, BacklogDrainsBatchAfterBatchAndRealTimeEventsTravelAlone) {
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://home");
    for (int i = 0; i < 250; ++i) engine->recordEvent("o_" + std::to_string(i));
    sendAndSettle();
    EXPECT_EQ(batchSizes(*delegate), (std::vector<size_t>{100, 100, 50}));
    auto names = delegate->uploadedNames();
    for (int i = 0; i < 250; ++i) EXPECT_EQ(names[i], "o_" + std::to_string(i));

    engine->recordEvent("before");
    engine->recordRNTK("click_now");  // a click keeps its chain list, so it stays real-time
    engine->recordRNTK("show_now");   // without a chain list it is an ordinary event
    engine->recordEvent("after");
    sendAndSettle();
    const auto uploads = delegate->uploads();
    ASSERT_EQ(uploads.size(), 6u);
    EXPECT_EQ(uploads[3].envelope["events"].size(), 1u);
    EXPECT_EQ(uploads[3].envelope["events"][0]["event_name"], "before");
    EXPECT_EQ(uploads[4].tag, "click_now");
    EXPECT_EQ(uploads[4].envelope["events"].size(), 1u);
    EXPECT_EQ(uploads[5].tag, "");
    EXPECT_EQ(uploads[5].envelope["events"].size(), 2u);
}

TEST_F(ManualClockTest, RefusedBatchIsRetriedWithBackOffWithoutANewEvent) {
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://home");
    engine->recordEvent("first");
    delegate->answer = Answer::Refuse;
    sendAndSettle();
    engine->recordEvent("second");
    ASSERT_TRUE(engine->flush());
    OVSConnectionManager::sharedInstance().sendEvents();  // during the back-off: nothing goes out
    settle();
    EXPECT_EQ(delegate->uploads().size(), 1u);
    delegate->answer = Answer::Accept;
    KVClock::advance(1.0);
    settle();
    // The retry took the queue as it stood, without waiting for a send.
    EXPECT_EQ(delegate->uploadedNames(), (std::vector<std::string>{"first", "first", "second"}));
    EXPECT_TRUE(eventsInFile().empty());

    delegate->answer = Answer::Refuse;
    engine->recordEvent("third");
    sendAndSettle();
    KVClock::advance(1.0);
    settle();
    EXPECT_EQ(delegate->uploads().size(), 4u);
    KVClock::advance(1.9);  // the second failure waits 2 s
    settle();
    EXPECT_EQ(delegate->uploads().size(), 4u);
    KVClock::advance(0.2);
    settle();
    EXPECT_EQ(delegate->uploads().size(), 5u);
    EXPECT_EQ(OVSConnectionManager::sharedInstance().consecutiveFailures(), 3u);
    EXPECT_EQ(eventsInFile().size(), 1u);
}

TEST_F(ManualClockTest, UnansweredBatchTimesOutAndALateAcceptanceIsNotSentAgain) {
    OVSConfig::sharedInstance().setUploadTimeout(30);
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://home");
    engine->recordEvent("slow");
    delegate->answer = Answer::Hold;
    sendAndSettle();
    ASSERT_EQ(delegate->uploads().size(), 1u);
    KVClock::advance(30);
    settle();
    EXPECT_GE(logsContaining("unanswered"), 1u);
    // The host accepts the first attempt after all: the requeued event is
    // dropped instead of going out again.
    ASSERT_TRUE(delegate->answerHeld(true));
    settle();
    delegate->answer = Answer::Accept;
    KVClock::advance(5);
    engine->recordEvent("next");
    sendAndSettle();
    EXPECT_EQ(delegate->uploadedNames(), (std::vector<std::string>{"slow", "next"}));
    EXPECT_TRUE(eventsInFile().empty());
}

TEST_F(StatisticsTest, StoredEventsAreInTheFileBeforeAnySendAndBatchesInFlightStayThere) {
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://home");
    for (int i = 0; i < 5; ++i) engine->recordEvent("e_" + std::to_string(i));
    EXPECT_EQ(eventsInFile().size(), 5u);
    delegate->answer = Answer::Hold;
    sendAndSettle();
    EXPECT_EQ(eventsInFile().size(), 5u);  // handed out, not yet accepted
    ASSERT_TRUE(delegate->answerHeld(false));
    settle();
    EXPECT_EQ(eventsInFile().size(), 5u);
    // A restart reads them back as ordinary events, in queue order.
    OVSConnectionManager::sharedInstance().resetForTesting();
    OVSEventPersistency::reopenSharedInstance(queuePath());
    EXPECT_EQ(OVSEventPersistency::sharedInstance().queueCount(), 5u);
    delegate->answer = Answer::Accept;
    sendAndSettle();
    EXPECT_EQ(delegate->uploads().back().envelope["events"].size(), 5u);
    EXPECT_TRUE(eventsInFile().empty());
}

TEST_F(StatisticsTest, DamagedQueueFileKeepsEveryWholeRecord) {
    std::string lines;
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        OVSEventModel event;
        event.event_id = OVSEventModel::makeEventId();
        event.event_name = "kept_" + std::to_string(i);
        ids.push_back(event.event_id);
        lines += OVSEventJournal::encodeRecord({{"t", "E"}, {"e", event.archive()}});
    }
    lines += OVSEventJournal::encodeRecord({{"t", "A"}, {"ids", {ids[0]}}});
    // A flipped byte in one record, garbage, and a record cut short by a crash.
    std::string damaged = lines;
    damaged[damaged.find("kept_2") + 5] = 'X';
    damaged += "not a record\n";
    damaged += OVSEventJournal::encodeRecord({{"t", "E"}, {"e", {{"event_id", "torn"}}}}).substr(0, 20);
    kvtest::writeFile(queuePath(), damaged);
    auto& queue = OVSEventPersistency::reopenSharedInstance(queuePath());
    EXPECT_EQ(queue.damagedRecordsAtLoad(), 3u);
    EXPECT_EQ(logsContaining("damaged record"), 1u);
    std::vector<std::string> names;
    for (const auto& event : queue.queuedRequests()) names.push_back(*event->event_name);
    EXPECT_EQ(names, (std::vector<std::string>{"kept_1", "kept_3"}));
    // The file was rewritten whole: reading it again finds no damage.
    EXPECT_EQ(OVSEventPersistency::reopenSharedInstance(queuePath()).damagedRecordsAtLoad(), 0u);
    kvtest::writeFile(queuePath(), std::string("\x00\x01garbage", 9));
    EXPECT_EQ(OVSEventPersistency::reopenSharedInstance(queuePath()).queueCount(), 0u);
}

// A launch appends to a whole queue file as it is; only damage, a cut-off
// record or a file mostly made of superseded records makes it rewrite.
TEST_F(StatisticsTest, LaunchRewritesTheQueueFileOnlyWhenItMustBeRepaired) {
    auto eventRecord = [](int i) {
        OVSEventModel event;
        event.event_id = "id-" + std::to_string(i);
        event.event_name = "e_" + std::to_string(i);
        return OVSEventJournal::encodeRecord({{"t", "E"}, {"e", event.archive()}});
    };
    auto accepted = [](int i) {
        return OVSEventJournal::encodeRecord({{"t", "A"}, {"ids", {"id-" + std::to_string(i)}}});
    };
    std::string clean;
    for (int i = 0; i < 3; ++i) clean += eventRecord(i);
    std::string churned = clean;  // many events accepted since: 3 queued, 600 records superseded
    for (int i = 3; i < 303; ++i) churned += eventRecord(i) + accepted(i);
    std::string fewAccepted = clean + eventRecord(3) + accepted(3);
    std::string damaged = clean;
    damaged[damaged.find("e_1") + 2] = 'X';
    const std::string torn = clean + eventRecord(9).substr(0, 30);
    struct Case {
        const char* name;
        std::string bytes;
        size_t queued;
        bool rewritten;
    };
    const Case cases[] = {
        {"whole", clean, 3, false},
        {"a few superseded records", fewAccepted, 3, false},
        {"mostly superseded records", churned, 3, true},
        {"a damaged record", damaged, 2, true},
        {"a cut-off last record", torn, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::writeFile(queuePath(), c.bytes);
        const utimbuf past{1000000000, 1000000000};
        ASSERT_EQ(::utime(queuePath().c_str(), &past), 0);
        struct stat before {};
        ASSERT_EQ(::stat(queuePath().c_str(), &before), 0);
        auto& queue = OVSEventPersistency::reopenSharedInstance(queuePath());
        EXPECT_EQ(queue.queueCount(), c.queued);
        struct stat after {};
        ASSERT_EQ(::stat(queuePath().c_str(), &after), 0);
        if (c.rewritten) {
            EXPECT_NE(after.st_ino, before.st_ino);
            // Now it holds exactly the queued events, whole.
            OVSEventJournal reader(queuePath());
            const auto again = reader.open();
            EXPECT_EQ(again.events.size(), c.queued);
            EXPECT_EQ(again.damagedRecords, 0u);
            EXPECT_FALSE(again.tornTail);
            EXPECT_FALSE(again.rewritten);
            EXPECT_LE(static_cast<size_t>(after.st_size), clean.size());
        } else {
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mtime, before.st_mtime);
            EXPECT_EQ(kvtest::readFile(queuePath()), c.bytes);
        }
    }
    // A file that was kept is appended to: the next launch reads both.
    kvtest::writeFile(queuePath(), clean);
    OVSEventPersistency::reopenSharedInstance(queuePath());
    auto engine = OVStatistics::sharedInstance();
    showPage("zuderezado://home");
    engine->recordEvent("later");
    ASSERT_TRUE(engine->flush());
    EXPECT_EQ(OVSEventPersistency::reopenSharedInstance(queuePath()).queueCount(), 4u);
}

TEST_F(StatisticsTest, FullDiskKeepsEventsInMemoryAndWritesThemOnceThereIsRoom) {
    kvtest::TempDir mountPoint("ovs-tmpfs");
    if (::mount("tmpfs", mountPoint.str().c_str(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "no tmpfs mount here";
    }
    const std::string path = (mountPoint.path() / "OVStatistics.dat").string();
    const std::string filler = (mountPoint.path() / "filler").string();
    kvtest::writeFile(filler, std::string(250 * 1024, 'x'));
    {
        auto& queue = OVSEventPersistency::reopenSharedInstance(path);
        auto engine = OVStatistics::sharedInstance();
        showPage("zuderezado://home");
        for (int i = 0; i < 200; ++i) engine->recordEvent("d_" + std::to_string(i), {{"pad", std::string(40, 'p')}});
        ASSERT_TRUE(engine->flush(2) == false || queue.journal().failedWrites() > 0);
        EXPECT_GT(queue.journal().failedWrites(), 0u);
        EXPECT_EQ(logsContaining("could not be written"), 1u);
        std::filesystem::remove(filler);
        EXPECT_TRUE(queue.flush(10));
        OVSEventPersistency::reopenSharedInstance(queuePath());
    }
    {
        OVSEventJournal reader(path);
        EXPECT_EQ(reader.open().events.size(), 200u);
    }
    ::umount(mountPoint.str().c_str());
}

// Another writer of the same path (a second process) renames its rewrite over
// the journal's file, or deletes it: the journal's later records, and the
// queued events it had already written, land in the file now at the path,
// beside what the other writer put there.
TEST(EventJournalTest, AFileReplacedOrDeletedUnderTheJournalLosesNoEvents) {
    kvtest::TempDir dir("ovs-journal");
    const std::string path = (dir.path() / "OVStatistics.dat").string();
    auto ids = [](const std::vector<nlohmann::json>& events) {
        std::vector<std::string> out;
        for (const auto& event : events) out.push_back(event["event_id"].get<std::string>());
        return out;
    };
    auto readBack = [&] {
        OVSEventJournal reader(path);
        return ids(reader.open().events);
    };
    OVSEventJournal journal(path);
    journal.open();
    journal.appendEvent({{"event_id", "a1"}});
    journal.appendEvent({{"event_id", "a2"}});
    journal.appendEvent({{"event_id", "a3"}});
    journal.appendAccepted({"a3"});
    ASSERT_TRUE(journal.flush());

    {
        // The other writer keeps only its own events.
        OVSEventJournal other(path);
        ASSERT_TRUE(other.rewrite({{{"event_id", "b1"}}}));
    }
    journal.appendEvent({{"event_id", "a4"}});
    ASSERT_TRUE(journal.flush());
    EXPECT_EQ(readBack(), (std::vector<std::string>{"b1", "a1", "a2", "a4"}));

    std::filesystem::remove(path);
    journal.appendEvent({{"event_id", "a5"}});
    ASSERT_TRUE(journal.flush());
    EXPECT_EQ(readBack(), (std::vector<std::string>{"b1", "a1", "a2", "a4", "a5"}));

    // Unreplaced, the file is appended to as before: no event is written twice.
    journal.appendEvent({{"event_id", "a6"}});
    ASSERT_TRUE(journal.flush());
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6) << text;
}

// Leaving the foreground rewrites the queue file with the live queue. A file
// that is synced and already reads back as that queue is kept as it is (the
// app waits for this rewrite); any other file is replaced, and records still
// on their way are superseded either way.
TEST(EventJournalTest, ARewriteKeepsOnlyAFileThatAlreadyReadsBackAsTheQueue) {
    using Events = std::vector<nlohmann::json>;
    auto event = [](const char* id) { return nlohmann::json{{"event_id", id}}; };
    struct Case {
        const char* name;
        bool createdByRewrite;  // else the journal's first append made the file
        int acceptedChurn;      // events appended and accepted before the rewrite
        Events target;
        bool kept;
    };
    const Case cases[] = {
        {"the same queue", true, 0, {event("a2"), event("a1")}, true},
        {"the same queue in another order", true, 0, {event("a1"), event("a2")}, false},
        {"fewer events", true, 0, {event("a2")}, false},
        {"an event changed", true, 0, {event("a2"), {{"event_id", "a1"}, {"n", 1}}}, false},
        {"a file never synced by name", false, 0, {event("a2"), event("a1")}, false},
        {"more superseded records than a launch keeps", true, 300, {event("a2"), event("a1")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtest::TempDir dir("ovs-journal");
        const std::string path = (dir.path() / "OVStatistics.dat").string();
        if (c.createdByRewrite) {
            OVSEventJournal first(path);
            ASSERT_TRUE(first.rewrite({}));
        }
        OVSEventJournal journal(path);
        journal.open();
        // Reads back as a2, a1: a3 accepted, a1 requeued behind a2.
        for (const char* id : {"a1", "a2", "a3"}) journal.appendEvent(event(id));
        journal.appendAccepted({"a3"});
        journal.appendRequeued({"a1"});
        for (int i = 0; i < c.acceptedChurn; ++i) {
            const std::string id = "c" + std::to_string(i);
            journal.appendEvent(event(id.c_str()));
            journal.appendAccepted({id});
        }
        ASSERT_TRUE(journal.flush());
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const std::string bytesBefore = kvtest::readFile(path);

        ASSERT_TRUE(journal.rewrite(c.target));
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
        if (c.kept) EXPECT_EQ(kvtest::readFile(path), bytesBefore);
        {
            OVSEventJournal reader(path);
            EXPECT_EQ(reader.open().events, c.target);
        }
        // The journal goes on appending to whichever file is now at the path.
        journal.appendEvent(event("later"));
        ASSERT_TRUE(journal.flush());
        Events expected = c.target;
        expected.push_back(event("later"));
        OVSEventJournal reader(path);
        EXPECT_EQ(reader.open().events, expected);
    }
}

// A record appended just before a rewrite is superseded by it, whether the
// writer had already synced it (the file no longer matches) or not.
TEST(EventJournalTest, ARecordNotYetWrittenIsSupersededByARewriteOfTheSameQueue) {
    kvtest::TempDir dir("ovs-journal");
    const std::string path = (dir.path() / "OVStatistics.dat").string();
    {
        OVSEventJournal first(path);
        ASSERT_TRUE(first.rewrite({{{"event_id", "a1"}}}));
    }
    OVSEventJournal journal(path);
    journal.open();
    for (int round = 0; round < 20; ++round) {
        journal.appendEvent({{"event_id", "pending"}});
        ASSERT_TRUE(journal.rewrite({{{"event_id", "a1"}}}));
        ASSERT_TRUE(journal.flush());
        OVSEventJournal reader(path);
        ASSERT_EQ(reader.open().events, (std::vector<nlohmann::json>{{{"event_id", "a1"}}})) << "round " << round;
    }
}
