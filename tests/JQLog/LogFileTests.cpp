/*
 * Checks how log files are named, recognised, rolled, reused and cleared, using real files. The
 * fixture sets the clock by hand, so names and ages follow from the calls to KVClock::advance.
 * Records go through logError to the loggers added by addFileLogger, and the tests read the result
 * back from JQLogFileManager and from the files. Loggers and the clock are global to the process,
 * so SetUp and TearDown reset both around every test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "JQLog/JQLogFileManager.h"
#include "JQLog/JQLogFormatter.h"
#include "Logging/KVFileLogger.h"
#include "LogTestSupport.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Nine seconds into a minute, so 51 seconds remain before file names change to the next one.
constexpr double kMay6At140309 = 1714975389.0;  // 2024-05-06 14:03:09 in China

const std::string kApp = logtest::kBundleIdentifier;

class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVLog::removeAll();
        KVClock::useManualClock(kMay6At140309);
    }
    void TearDown() override {
        // Flushed before the loggers go, so that queued records are written in the test that made
        // them and still under its manual clock.
        KVLog::flushAll();
        KVLog::removeAll();
        KVClock::useRealClock();
    }

    // Frequency 0 turns off rolling by age, so files roll by size only. The logger is registered
    // in KVLog, which the fixture clears, and is returned for tests that change it or ask for its
    // active file.
    std::shared_ptr<KVFileLogger> addFileLogger(const std::shared_ptr<KVLogFileManager>& manager, uint64_t size) {
        auto logger = std::make_shared<KVFileLogger>(manager);
        logger->setFormatter(std::make_shared<JQLogFormatter>());
        logger->setMaximumFileSize(size);
        logger->setRollingFrequency(0);
        KVLog::add(logger);
        return logger;
    }

    // The record is in the file when this returns, which is why the tests read files without a
    // flush. The 7 is the mask of error, warning and info (1 + 2 + 4), so the error flag passes.
    static void logError(const std::string& message) {
        KVLog::log(false, 7, KVLogFlagError, 0, __FILE__, __func__, __LINE__, "QV", message);
    }
};

TEST_F(LogFileTest, FilesStartedWithinAMinuteGetNumberedNames) {
    JQLogFileManager manager(logtest::freshDirectory("naming"));
    const auto first = manager.startNewLogFile();
    KVClock::advance(30);  // 14:03:39
    const auto second = manager.startNewLogFile();
    KVClock::advance(21);  // 14:04:00
    const auto third = manager.startNewLogFile();
    ASSERT_TRUE(first && second && third);

    EXPECT_EQ(fs::path(*first).filename(), kApp + " 2024-05-06 14-03.log");
    EXPECT_EQ(fs::path(*second).filename(), kApp + " 2024-05-06 14-03 2.log");
    EXPECT_EQ(fs::path(*third).filename(), kApp + " 2024-05-06 14-04.log");
    // The order goes by age, newest first, and not by name: a space sorts before a dot, so a
    // reversed name order would put "14-03.log" ahead of the newer "14-03 2.log".
    EXPECT_EQ(manager.sortedLogFilePaths(), (std::vector<std::string>{*third, *second, *first}));
}

TEST_F(LogFileTest, OnlyTheManagersOwnFilesCount) {
    const std::string directory = logtest::freshDirectory("recognition");
    const JQLogFileManager manager(directory);
    const std::pair<std::string, bool> cases[] = {
        {kApp + " 2024-05-06 14-03.log", true},
        {kApp + " 2024-05-06 14-03 12.log", true},
        {kApp + " 2024-05-06 14-03.txt", false},      // not ".log"
        {"com.other.app 2024-05-06 14-03.log", false},  // another application
        {kApp + " 2024-05-06.log", false},             // too short to hold a date and time
        {kApp + " 2024-13-06 14-03.log", false},       // no such month
        {kApp + " 2024-05-06 14:03.log", false},       // not the file-name pattern
        {kApp + " 2024-05-06 14-03 2 3.log", false},   // five pieces
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(manager.countsAsLogFile(name), expected) << name;
        // Written as a real file too, so that the listing below is held to the same rules: the two
        // names marked true remain.
        kvtest::writeFile(fs::path(directory) / name, "x");
    }
    // A folder with a log file's name is no log file either.
    fs::create_directories(fs::path(directory) / (kApp + " 2024-05-06 14-05.log"));
    EXPECT_EQ(logtest::fileNames(manager.sortedLogFilePaths()).size(), 2u);
}

TEST_F(LogFileTest, RollsAtTheSizeLimitAndKeepsTheNewestFiles) {
    auto manager = std::make_shared<JQLogFileManager>(logtest::freshDirectory("rolling"));
    manager->setMaximumNumberOfLogFiles(3);
    addFileLogger(manager, 1048576);

    // Two records of 600 KiB fill a file past 1 MiB, so every file takes two.
    const std::string big(600 * 1024, 'x');
    // 600 KiB is below the limit of 1024 KiB and 1200 KiB is above it, so eight records make four
    // files: 1-2, 3-4, 5-6, 7-8. The limit of three drops the first, the one without a number. A
    // full file is left only when the next record comes, so no fifth file exists yet.
    for (int i = 1; i <= 8; ++i) logError("record " + std::to_string(i) + " " + big);

    const auto paths = manager->sortedLogFilePaths();
    EXPECT_EQ(logtest::fileNames(paths), (std::vector<std::string>{kApp + " 2024-05-06 14-03 4.log",
                                                                    kApp + " 2024-05-06 14-03 3.log",
                                                                    kApp + " 2024-05-06 14-03 2.log"}));
    // Walks from the newest file to the oldest: 8 and 7, then 6 and 5, then 4 and 3.
    int record = 8;
    for (const auto& path : paths) {
        const std::string text = kvtest::readFile(path);
        EXPECT_GE(text.size(), 1048576u) << path;
        const auto second = text.find("]:record " + std::to_string(record) + " ");
        const auto first = text.find("]:record " + std::to_string(record - 1) + " ");
        EXPECT_NE(second, std::string::npos) << path;
        // A missing first record gives npos, the largest value, and fails here too.
        EXPECT_LT(first, second) << path;
        record -= 2;
    }

    // The oldest name is free again: the fifth file takes it, is the newest,
    // and the oldest remaining one goes.
    logError("record 9 " + big);
    EXPECT_EQ(logtest::fileNames(manager->sortedLogFilePaths()),
              (std::vector<std::string>{kApp + " 2024-05-06 14-03.log", kApp + " 2024-05-06 14-03 4.log",
                                        kApp + " 2024-05-06 14-03 3.log"}));
}

TEST_F(LogFileTest, TimeBasedRollingOnlyWhenAFrequencyIsSet) {
    auto manager = std::make_shared<JQLogFileManager>(logtest::freshDirectory("rolling-frequency"));
    auto logger = addFileLogger(manager, 1048576);  // frequency 0
    logError("monday");
    KVClock::advance(3 * 24 * 3600);
    logError("thursday");
    EXPECT_EQ(manager->sortedLogFilePaths().size(), 1u);

    // The file is three days old by now: with a frequency, the next record
    // starts a new one, which then takes records for a minute.
    logger->setRollingFrequency(60);
    logError("new file");
    EXPECT_EQ(manager->sortedLogFilePaths().size(), 2u);
    // The file's age is 59 and then 61 seconds against a frequency of 60: the first record stays
    // in the second file, the next one opens a third.
    KVClock::advance(59);
    logError("within the minute");
    EXPECT_EQ(manager->sortedLogFilePaths().size(), 2u);
    KVClock::advance(2);
    logError("past the minute");
    const auto paths = manager->sortedLogFilePaths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], logger->activeFilePath());
    EXPECT_EQ(kvtest::readFile(paths[0]).find("within the minute"), std::string::npos);
    EXPECT_NE(kvtest::readFile(paths[1]).find("within the minute"), std::string::npos);
}

TEST_F(LogFileTest, ANewLoggerCarriesOnInTheNewestFileWhileItHasRoom) {
    auto manager = std::make_shared<JQLogFileManager>(logtest::freshDirectory("reuse"));
    auto earlier = addFileLogger(manager, 1024);
    logError("before restart");
    const std::string firstFile = earlier->activeFilePath();
    // Ends the first logger's run; the manager and its directory stay, and the next logger starts
    // from what is there.
    KVLog::removeAll();

    auto later = addFileLogger(manager, 1024);
    logError("after restart");
    EXPECT_EQ(later->activeFilePath(), firstFile);
    const std::string text = kvtest::readFile(firstFile);
    EXPECT_LT(text.find("before restart"), text.find("after restart"));
    KVLog::removeAll();

    // A full newest file is left alone.
    kvtest::writeFile(firstFile, std::string(2048, 'y'));
    auto third = addFileLogger(manager, 1024);
    logError("third run");
    EXPECT_NE(third->activeFilePath(), firstFile);
    EXPECT_EQ(kvtest::readFile(firstFile), std::string(2048, 'y'));
}

TEST_F(LogFileTest, AFileDeletedWhileOpenIsReplaced) {
    auto manager = std::make_shared<JQLogFileManager>(logtest::freshDirectory("deleted"));
    auto logger = addFileLogger(manager, 1048576);
    logError("first");
    // Removing an open file on a POSIX system takes away its name only. Records written on to the
    // open descriptor would be lost, so the logger has to notice before the next one.
    fs::remove(logger->activeFilePath());
    logError("second");
    const auto paths = manager->sortedLogFilePaths();
    // The clock has not moved and the old name is free, so the new file may bear it again. The
    // check therefore goes by count and content, not by name.
    ASSERT_EQ(paths.size(), 1u);
    const std::string text = kvtest::readFile(paths[0]);
    EXPECT_NE(text.find("]:second"), std::string::npos) << text;
}

TEST_F(LogFileTest, GroupLogDirectories) {
    const std::string group = "group.com.tarvelle.brisval";
    const std::string root = JQLogFileManager::getGroupJQLogsRootDirWithGroupId(group);
    ASSERT_FALSE(root.empty());
    EXPECT_EQ(fs::path(root).filename(), "jqlogs");
    EXPECT_EQ(fs::path(root).parent_path().filename(), "Library");
    // An empty sub-folder name means the root itself; an empty group id gives an empty path.
    EXPECT_EQ(JQLogFileManager::fileLoggerDirectory("", group), root);
    EXPECT_EQ(JQLogFileManager::fileLoggerDirectory("widget", group), root + "/widget");
    EXPECT_EQ(JQLogFileManager::getGroupJQLogsRootDirWithGroupId(""), "");

    // Files of every sub-folder, folder by folder in directory order, each
    // folder's newest first.
    fs::remove_all(root);
    JQLogFileManager a(root + "/a-share");
    JQLogFileManager b(root + "/b-widget");
    const auto a1 = *a.startNewLogFile();
    KVClock::advance(60);
    const auto a2 = *a.startNewLogFile();
    const auto b1 = *b.startNewLogFile();
    fs::create_directories(root + "/c-empty");
    // b1 is as old as a2 and newer than a1, yet comes last: ages are compared inside a folder, not
    // across folders. The empty folder adds nothing.
    EXPECT_EQ(JQLogFileManager::sortedLogFilePathsWithGroupId(group), (std::vector<std::string>{a2, a1, b1}));
    EXPECT_TRUE(JQLogFileManager::sortedLogFilePathsWithGroupId("group.none").empty());
}

TEST_F(LogFileTest, ClearingOldLogFoldersRunsInTheBackground) {
    std::vector<std::string> console;
    std::mutex consoleMutex;
    // The clearing runs in the background and may log from there, hence the mutex around the list.
    const KVLogSink previous = KVSetLogSink([&](const std::string& line) {
        std::lock_guard lock(consoleMutex);
        console.push_back(line);
    });

    const std::string documentsLogs = NSHomeDirectory() + "/Documents/JQLogs";
    kvtest::writeFile(documentsLogs + "/old.log", "old");
    JQLogFileManager::clearOldLogFilesOfMainApp();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !fs::exists(documentsLogs); }));

    const std::string group = "group.com.tarvelle.brisval";
    const std::string libraryLogs = JQLogFileManager::getGroupJQLogsRootDirWithGroupId(group);
    // Two levels up from Library/jqlogs. The old folder lies directly in the container; the one
    // under Library has the same name but must stay.
    const std::string container = fs::path(libraryLogs).parent_path().parent_path().string();
    kvtest::writeFile(container + "/jqlogs/old.log", "old");
    kvtest::writeFile(libraryLogs + "/ext/kept.log", "kept");
    JQLogFileManager::clearOldLogFilesOfExtentionWithGroupId(group);
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return !fs::exists(container + "/jqlogs"); }));
    EXPECT_TRUE(fs::exists(libraryLogs + "/ext/kept.log"));

    // The sink captures locals of this test, so it has to be replaced before they go out of scope.
    // Work still waiting on the main loop runs first, while its lines are still collected.
    RunLoop::main().runUntilIdle();
    KVSetLogSink(previous);
    std::lock_guard lock(consoleMutex);
    EXPECT_EQ(console, std::vector<std::string>{"清空老版本里的日志文件"});
}

}  // namespace
