// The crash-reporting kit's log lines: what callers write, read back from the
// kit and from its log file.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Bugly/BuglyLog.h"
#include "Kits/Bugly/BuglyFiles.h"
#include "BuglyTestSupport.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

namespace {

// Parsing throws on a malformed line, so a successful read also shows that the file holds one
// whole JSON value per line.
std::vector<nlohmann::json> fileLines() { return KVReadJSONLines(BuglyLog::logFilePath()); }

class BuglyLogTest : public KVBuglyContainerTest {
protected:
    // The base fixture calls this reset after setting up the container and again before removing
    // it, so no lines carry over between tests.
    BuglyLogTest() : KVBuglyContainerTest(&BuglyLog::resetForTesting) {}
};

}  // namespace

TEST_F(BuglyLogTest, LinesKeepLevelTagAndFormattedMessageInOrder) {
    BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "[JQRoute Trace] Leave %s, usedMemory %f", "QVHomeController", 12.5);
    // Moves the manual clock from 1700000000 to 1700000002, so the time of each line shows when it
    // was written.
    KVClock::advance(2);
    // 3.25 is exact in binary and lies halfway between 3.2 and 3.3; printf rounds such a tie to
    // the even digit, hence 3.2 below.
    BuglyLog::level(BuglyLogLevelError, std::string("pay"), "code %d after %.1f s", -1001, 3.25);
    BuglyLog::level(BuglyLogLevelWarn, std::string(), "plain");
    BuglyLog::level(BuglyLogLevelDebug, std::nullopt, nullptr);  // no format: nothing written

    const auto lines = BuglyLog::recordedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, BuglyLogLevelInfo);
    EXPECT_EQ(lines[0].tag, std::nullopt);
    EXPECT_EQ(lines[0].message, "[JQRoute Trace] Leave QVHomeController, usedMemory 12.500000");
    EXPECT_DOUBLE_EQ(lines[0].time, 1700000000.0);
    EXPECT_EQ(lines[1].level, BuglyLogLevelError);
    EXPECT_EQ(lines[1].tag, "pay");
    EXPECT_EQ(lines[1].message, "code -1001 after 3.2 s");
    EXPECT_DOUBLE_EQ(lines[1].time, 1700000002.0);
    EXPECT_EQ(lines[2].tag, "") << "an empty tag is still a tag";

    const auto file = fileLines();
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(file[0]["level"], 3);
    // A line without a tag is written as JSON null, which keeps it apart from the empty tag of the
    // third line.
    EXPECT_TRUE(file[0]["tag"].is_null());
    EXPECT_EQ(file[0]["message"], lines[0].message);
    EXPECT_EQ(file[1]["tag"], "pay");
    EXPECT_EQ(file[1]["message"], "code -1001 after 3.2 s");
    EXPECT_DOUBLE_EQ(file[1]["time"].get<double>(), 1700000002.0);
}

TEST_F(BuglyLogTest, OnlyTheFormatIsExpanded) {
    // Percent signs in an argument or a tag are plain text. A second expansion would read
    // arguments that were not passed, and %n would write through one of them.
    const std::string hostile = "100%s off %n%d";
    BuglyLog::level(BuglyLogLevelInfo, std::string("tag %s %n"), "name=%s", hostile.c_str());
    BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "%s", "%x%x%x");

    const auto lines = BuglyLog::recordedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].tag, "tag %s %n");
    EXPECT_EQ(lines[0].message, "name=100%s off %n%d");
    EXPECT_EQ(lines[1].message, "%x%x%x");
    const auto file = fileLines();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[0]["tag"], "tag %s %n");
    EXPECT_EQ(file[0]["message"], "name=100%s off %n%d");
}

TEST_F(BuglyLogTest, LongAndNonUtf8MessagesAreKeptWhole) {
    const std::string longText(5000, 'x');
    BuglyLog::level(BuglyLogLevelVerbose, std::nullopt, "[%s]", longText.c_str());
    // The byte 0xff never occurs in UTF-8, and the JSON library's dump throws on it by default, so
    // the writer has to deal with it. The space after it ends the hex escape, which would
    // otherwise take in the b.
    BuglyLog::level(BuglyLogLevelVerbose, std::nullopt, "bad \xff byte");

    const auto lines = BuglyLog::recordedLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "[" + longText + "]");
    const auto file = fileLines();
    ASSERT_EQ(file.size(), 2u) << "a line with invalid UTF-8 still reaches the file";
    // The two extra characters are the brackets of the format: 5000 + 2 = 5002.
    EXPECT_EQ(file[0]["message"].get<std::string>().size(), longText.size() + 2);
}

TEST_F(BuglyLogTest, LinesFromManyThreadsArriveWhole) {
    constexpr int kThreads = 4, kPerThread = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "thread %d line %d", t, i);
        });
    }
    for (auto& thread : threads) thread.join();

    // All 4 * 50 = 200 lines must fit within the kit's record limit, or trimming would lower this
    // count.
    EXPECT_EQ(BuglyLog::recordedLines().size(), static_cast<size_t>(kThreads * kPerThread));
    const auto file = fileLines();  // every line parses as one whole record
    ASSERT_EQ(file.size(), static_cast<size_t>(kThreads * kPerThread));
    std::vector<int> next(kThreads, 0);
    for (const auto& line : file) {
        int t = -1, i = -1;
        ASSERT_EQ(std::sscanf(line["message"].get<std::string>().c_str(), "thread %d line %d", &t, &i), 2);
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        // Threads may interleave, so each has its own counter: the lines of thread t must read 0,
        // 1, 2 up to 49 in file order.
        EXPECT_EQ(i, next[t]++) << "each thread's lines stay in its order";
    }
}

TEST_F(BuglyLogTest, ALongRunKeepsOnlyTheNewestLines) {
    // Has to be above kBuglyMaxKeptRecords, or nothing would be trimmed.
    constexpr int kLines = 1200;
    for (int i = 0; i < kLines; ++i) BuglyLog::level(BuglyLogLevelInfo, std::nullopt, "line %d", i);
    const auto lines = BuglyLog::recordedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), kv::bugly::kBuglyMaxKeptRecords);
    EXPECT_EQ(lines.back().message, "line 1199");
    const auto file = fileLines();
    ASSERT_FALSE(file.empty());
    EXPECT_LE(file.size(), kv::bugly::kBuglyMaxKeptRecords);
    for (size_t i = 0; i < file.size(); ++i)
        ASSERT_EQ(file[i]["message"], "line " + std::to_string(kLines - file.size() + i));
}
