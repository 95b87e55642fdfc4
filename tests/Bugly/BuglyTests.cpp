// The crash-reporting kit's record of calls and its report file.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Bugly/Bugly.h"
#include "Kits/Bugly/BuglyFiles.h"
#include "BuglyTestSupport.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"

namespace {

std::vector<nlohmann::json> reportLines() { return KVReadJSONLines(Bugly::reportsFilePath()); }

// A missing file counts as 0 bytes and so passes any upper bound; the tests that use this also
// check that lines are present.
uint64_t reportsFileSize() {
    const auto attributes = NSFileManager::defaultManager()->attributesOfItemAtPath(Bugly::reportsFilePath());
    return attributes ? attributes->fileSize : 0;
}

class BuglyTest : public KVBuglyContainerTest {
protected:
    // The base fixture runs this reset before and after each test, which clears the kit's
    // process-wide calls, reports and user identifier.
    BuglyTest() : KVBuglyContainerTest(&Bugly::resetForTesting) {}
};

TEST_F(BuglyTest, KeepsLaunchCallsInOrderWithTheirArguments) {
    BuglyConfig config;
    config.setReportLogLevel(2);
    config.setVersion("3.2.0");
    config.setDeviceIdentifier("0f343b0931126a20f133d67c2b018a3b");
    config.setChannel("appstore");
    config.setUnexpectedTerminatingDetectionEnable(true);

    Bugly::startWithAppId(std::nullopt);
    Bugly::startWithAppId("app-1", config);
    // The recorded call must hold its own copy of the config, so channel() is still "appstore"
    // below.
    config.setChannel("changed later");  // the kit keeps what it was given
    Bugly::setUserIdentifier("10086");
    // An empty identifier is a value of its own: it is recorded as a call and becomes the current
    // one, unlike nullopt, which means none was set.
    Bugly::setUserIdentifier("");

    const auto calls = Bugly::recordedCalls();
    // Two starts and two identifier changes; edits to the config object are not calls to the kit.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].kind, BuglyRecord::Kind::Start);
    EXPECT_EQ(calls[0].appId, std::nullopt);
    EXPECT_EQ(calls[1].kind, BuglyRecord::Kind::StartWithConfig);
    EXPECT_EQ(calls[1].appId, "app-1");
    // Asserted because the lines below dereference the optional.
    ASSERT_TRUE(calls[1].config.has_value());
    EXPECT_EQ(calls[1].config->reportLogLevel(), 2);
    EXPECT_EQ(calls[1].config->version(), "3.2.0");
    EXPECT_EQ(calls[1].config->deviceIdentifier(), "0f343b0931126a20f133d67c2b018a3b");
    EXPECT_EQ(calls[1].config->channel(), "appstore");
    EXPECT_TRUE(calls[1].config->unexpectedTerminatingDetectionEnable());
    EXPECT_EQ(calls[2].kind, BuglyRecord::Kind::SetUserIdentifier);
    EXPECT_EQ(calls[2].userIdentifier, "10086");
    EXPECT_EQ(calls[3].userIdentifier, "");
    EXPECT_EQ(Bugly::userIdentifier(), "");
    EXPECT_TRUE(Bugly::recordedReports().empty());
}

TEST_F(BuglyTest, ReportsAreKeptAndWrittenOneJsonLineEach) {
    BuglyConfig config;
    config.setVersion("3.2.0");
    config.setChannel("appstore");
    config.setDeviceIdentifier("dev-1");
    Bugly::startWithAppId("app-1", config);
    Bugly::setUserIdentifier("10086");

    // The userInfo values have different C++ types, a long and a string, and must come out as a
    // JSON number and a JSON string.
    Bugly::reportError(NSError::errorWithDomain("CrashReport:NSRangeException||index 3 beyond bounds", 501,
                                                {{"count", 3L}, {"where", std::string("at:")}}));
    KVClock::advance(2);
    // Changed between the two reports to show that a line carries the identifier current when it
    // was reported: "10086" on the first, "" on the second.
    Bugly::setUserIdentifier("");
    Bugly::reportError(NSError::errorWithDomain("qvtracking", -1));
    // A null error is ignored, so three calls leave two reports and two lines.
    Bugly::reportError(nullptr);

    const auto reports = Bugly::recordedReports();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].domain, "CrashReport:NSRangeException||index 3 beyond bounds");
    EXPECT_EQ(reports[0].code, 501);
    EXPECT_EQ(reports[1].domain, "qvtracking");

    EXPECT_EQ(Bugly::reportsFilePath(),
              NSStringByAppendingPathComponent(container_, "Library/Caches/bugly/reports.jsonl"));
    const auto lines = reportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["domain"], "CrashReport:NSRangeException||index 3 beyond bounds");
    EXPECT_EQ(lines[0]["code"], 501);
    EXPECT_EQ(lines[0]["userInfo"]["count"], 3);
    EXPECT_EQ(lines[0]["userInfo"]["where"], "at:");
    EXPECT_EQ(lines[0]["userId"], "10086");
    EXPECT_EQ(lines[0]["appId"], "app-1");
    EXPECT_EQ(lines[0]["version"], "3.2.0");
    EXPECT_EQ(lines[0]["channel"], "appstore");
    EXPECT_EQ(lines[0]["deviceId"], "dev-1");
    EXPECT_DOUBLE_EQ(lines[0]["time"].get<double>(), 1700000000.0);
    EXPECT_EQ(lines[1]["code"], -1);
    EXPECT_EQ(lines[1]["userId"], "");
    EXPECT_DOUBLE_EQ(lines[1]["time"].get<double>(), 1700000002.0);

    // The reset has to cover memory and disk: calls, the identifier (back to nullopt, not "") and
    // the report file.
    Bugly::resetForTesting();
    EXPECT_TRUE(Bugly::recordedCalls().empty());
    EXPECT_EQ(Bugly::userIdentifier(), std::nullopt);
    EXPECT_FALSE(NSFileManager::defaultManager()->fileExistsAtPath(Bugly::reportsFilePath()));
}

TEST_F(BuglyTest, UnusualUserInfoStillGivesAValidLine) {
    const NSErrorPtr underlying = NSError::errorWithDomain(NSPOSIXErrorDomain, 2);
    // A type the JSON writer cannot know. Its value becomes null, and the rest of the line is
    // still written.
    struct Opaque {};
    // The domain is not valid UTF-8, which the JSON library's dump rejects by default. A nested
    // error must come out as an object with its own domain and code.
    Bugly::reportError(
        NSError::errorWithDomain("bytes \xff\xfe", 7, {{NSUnderlyingErrorKey, underlying}, {"opaque", Opaque{}}}));
    const auto lines = reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["userInfo"][NSUnderlyingErrorKey]["domain"], NSPOSIXErrorDomain);
    EXPECT_EQ(lines[0]["userInfo"][NSUnderlyingErrorKey]["code"], 2);
    EXPECT_TRUE(lines[0]["userInfo"]["opaque"].is_null());
    EXPECT_EQ(lines[0]["code"], 7);
}

// A failure reported over and over (an upload failing every period) must not
// grow the kit's memory or its file for as long as the app runs.
TEST_F(BuglyTest, RepeatedReportsKeepOnlyTheNewestInMemoryAndInTheFile) {
    Bugly::startWithAppId("app-1");
    // Must exceed kBuglyMaxKeptRecords for the limit to come into play.
    constexpr int kReports = 1200;
    for (int i = 0; i < kReports; ++i) Bugly::reportError(NSError::errorWithDomain("qvtracking", i));

    // What is kept is the newest run of reports, in order, without gaps.
    const auto reports = Bugly::recordedReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_LE(reports.size(), kv::bugly::kBuglyMaxKeptRecords);
    // With n reports kept, index i must hold code 1200 - n + i: for n = 500 that runs from 700 to
    // 1199. The casts to long keep the subtraction signed.
    for (size_t i = 0; i < reports.size(); ++i)
        ASSERT_EQ(reports[i].code, kReports - static_cast<long>(reports.size()) + static_cast<long>(i));
    // The list of calls is bounded as well, not just the list of reports.
    EXPECT_LE(Bugly::recordedCalls().size(), kv::bugly::kBuglyMaxKeptRecords);

    const auto lines = reportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), kv::bugly::kBuglyMaxKeptRecords);
    // The file may be cut to below the limit, so its length can differ from the list in memory,
    // but at least half the limit has to remain.
    EXPECT_GE(lines.size(), kv::bugly::kBuglyMaxKeptRecords / 2) << "trimming keeps a good part of the newest";
    for (size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i]["code"], kReports - static_cast<int>(lines.size()) + static_cast<int>(i));
}

TEST_F(BuglyTest, LargeReportsAreBoundedBySizeAndTheNewestIsAlwaysKept) {
    const auto reportOf = [](long code, size_t bytes) {
        Bugly::reportError(NSError::errorWithDomain("big", code, {{"text", std::string(bytes, 'x')}}));
    };
    constexpr size_t kReportBytes = 100 * 1024;
    // Adds up to 20 * 102400 = 2048000 bytes of text. The reports are few but large, so it is the
    // byte limit that is tested here and not the record count.
    for (long i = 0; i < 20; ++i) reportOf(i, kReportBytes);
    const auto reports = Bugly::recordedReports();
    ASSERT_FALSE(reports.empty());
    // Counts the text alone and leaves out the domain and other fields, so it is a lower estimate
    // of what is held.
    EXPECT_LE(reports.size() * kReportBytes, kv::bugly::kBuglyMaxKeptBytes);
    EXPECT_EQ(reports.back().code, 19);
    EXPECT_LE(reportsFileSize(), kv::bugly::kBuglyMaxKeptBytes);
    auto lines = reportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["code"], 19);

    // One report larger than the whole bound is still kept, alone; the next
    // one pushes it out.
    reportOf(20, 2 * kv::bugly::kBuglyMaxKeptBytes);
    lines = reportLines();
    // Making room for the oversized report drops all the earlier ones, yet the report itself
    // stays: the newest record is kept even when it breaks the byte limit.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["code"], 20);
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    // Small in itself, but together with report 20 it is still over the limit, so the older of the
    // two goes.
    reportOf(21, 10);
    lines = reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["code"], 21);
    EXPECT_EQ(Bugly::recordedReports().back().code, 21);
}

TEST_F(BuglyTest, AReportsFileAnEarlierRunLetGrowIsCutToTheBoundAtTheNextReport) {
    std::string earlier;
    // Builds at least 3 MiB of whole lines. The padding runs from 0 to 96 characters, so line
    // lengths vary and a cut at a fixed byte offset is likely to fall inside a line.
    for (int i = 0; earlier.size() < 3 * 1024 * 1024; ++i)
        earlier +=
            R"({"domain":"earlier","code":)" + std::to_string(i) + R"(,"pad":")" + std::string(i % 97, 'p') + "\"}\n";
    // An ofstream does not create folders, so the path has to exist before the file is written.
    ASSERT_TRUE(NSFileManager::defaultManager()->createDirectoryAtPath(
        NSStringByDeletingLastPathComponent(Bugly::reportsFilePath()), true));
    // The temporary stream is destroyed at the end of the statement, so the data is flushed and
    // the file closed before the kit appends to it.
    std::ofstream(Bugly::reportsFilePath(), std::ios::binary) << earlier;

    // The kit has made no report in this test yet, so it has to find the file's size and content
    // on disk and not rely on what it remembers.
    Bugly::reportError(NSError::errorWithDomain("now", 1));
    EXPECT_LE(reportsFileSize(), kv::bugly::kBuglyMaxKeptBytes);
    const auto lines = reportLines();  // every kept line is whole
    // Asserted because the index size() - 2 below needs two lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_LE(lines.size(), kv::bugly::kBuglyMaxKeptRecords);
    EXPECT_EQ(lines.back()["domain"], "now");
    EXPECT_EQ(lines[lines.size() - 2]["domain"], "earlier") << "the newest of the earlier run's lines stay";
}

TEST_F(BuglyTest, ReportsFromManyThreadsAreAllKept) {
    constexpr int kThreads = 6;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i)
                Bugly::reportError(NSError::errorWithDomain("thread" + std::to_string(t), i));
        });
    }
    // All writers must be finished before the records and the file are read.
    for (auto& thread : threads) thread.join();

    // The 6 * 50 = 300 reports must stay within the record and byte limits, as a trim would lose
    // some of them.
    EXPECT_EQ(Bugly::recordedReports().size(), static_cast<size_t>(kThreads * kEach));
    const auto lines = reportLines();  // every line parses
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kEach));
    // Each thread's reports keep their order.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        // Skips the six letters of "thread", so "thread4" gives 4.
        const int t = std::stoi(line["domain"].get<std::string>().substr(6));
        // Reports of different threads may alternate, so next[t] holds the code expected from
        // thread t alone, counting up from 0.
        EXPECT_EQ(line["code"], next[t]++);
    }
}

}  // namespace
