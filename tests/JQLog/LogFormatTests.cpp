/*
 * Checks how a log call becomes a line in a file: the call's level is held against the mask, the
 * formatter builds the text and a logger takes it. RecordingLogger keeps the records for
 * inspection, while KVFileLogger shows the finished text. Loggers, mask, clock and the shared
 * JQLogConfig outlive a test, so LogTest resets the first three, and the test that changes other
 * settings restores them itself. Records below error may still be queued when the call returns, so
 * tests that inspect them flush first or log an error after them.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "Dispatch/Dispatch.h"
#include "JQLog/JQLog.h"
#include "JQLog/JQLogConfig.h"
#include "JQLog/JQLogFileManager.h"
#include "JQLog/JQLogFormatter.h"
#include "Logging/KVFileLogger.h"
#include "LogTestSupport.h"
#include "Foundation/NSPathUtilities.h"
#include "QVLog/QVLogger.h"
#include "support/TestSupport.h"

namespace {

// 2024-05-06 14:03:09.125 in China (06:03:09.125 UTC).
constexpr double kMay6At140309_125 = 1714975389.125;

// Runs a test in another zone than China's, so a date printed in the
// machine's zone would show.
class ForeignTimeZone {
public:
    // Changes TZ for the whole process until the destructor runs; tzset makes the C library take
    // up the new value.
    ForeignTimeZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "America/New_York", 1);
        ::tzset();
    }
    ~ForeignTimeZone() {
        if (saved_.empty()) ::unsetenv("TZ");
        else ::setenv("TZ", saved_.c_str(), 1);
        ::tzset();
    }

private:
    // Empty means there was nothing to restore, and TZ is then unset again.
    std::string saved_;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { KVLog::removeAll(); }
    void TearDown() override {
        KVLog::flushAll();
        KVLog::removeAll();
        // The mask lives in a shared object, so a test that changed it would otherwise filter the
        // records of the next one; 7 is the default.
        JQLogConfig::sharedInstance()->setCommenLogLevel(7);
        if (KVClock::isManual()) KVClock::useRealClock();
    }
};

// The values all differ, so each part of the finished line shows which field it came from.
KVLogMessage feedbackRecord() {
    KVLogMessage record;
    record.timestamp = kMay6At140309_125;
    record.tag = "QV";
    record.flag = KVLogFlagInfo;
    record.queueLabel = "Q";
    record.threadID = "259";
    record.fileName = "QVFeedbackController";
    record.line = 210;
    record.message = "uploading 3 files";
    return record;
}

TEST_F(LogTest, FormatterWritesTheLineInChinaTimeWithAndWithoutTag) {
    // At this moment New York has 02:03:09, so a line in the machine's zone would show another
    // hour.
    ForeignTimeZone zone;
    JQLogFormatter formatter;
    KVLogMessage record = feedbackRecord();
    EXPECT_EQ(formatter.formatLogMessage(record),
              "[2024-05-06 14:03:09:125 QV info Q:259 QVFeedbackController:210]:uploading 3 files\n\n");

    // Without a tag the space that follows it goes too, so no double space is left.
    record.tag.reset();
    EXPECT_EQ(formatter.formatLogMessage(record),
              "[2024-05-06 14:03:09:125 info Q:259 QVFeedbackController:210]:uploading 3 files\n\n");

    // An empty queue label (a plain thread) and a message with line breaks.
    record.queueLabel.clear();
    record.message = "a\nb";
    EXPECT_EQ(formatter.formatLogMessage(record), "[2024-05-06 14:03:09:125 info :259 QVFeedbackController:210]:a\nb\n\n");
}

TEST_F(LogTest, FormatterFlagWords) {
    JQLogFormatter formatter;
    const std::pair<uint32_t, const char*> cases[] = {
        {1, "error"}, {2, "warning"}, {4, "info"}, {8, "debug"}, {16, "verbose"},
        {0, "unknown"}, {3, "unknown"}, {32, "unknown"},
    };
    // A word exists for exactly one set bit from 1 to 16; 3 is error and warning together and
    // counts as unknown, like 0 and 32.
    for (const auto& [flag, word] : cases) EXPECT_EQ(formatter.convertToString(flag), word) << "flag " << flag;
    // Midnight in China is 16:00 UTC of the day before.
    EXPECT_EQ(formatter.stringFromDate(1714924800.0), "2024-05-06 00:00:00:000");
}

TEST_F(LogTest, QVLoggerPassesOnlyLevelsInTheMask) {
    struct Case {
        uint64_t mask;
        std::vector<uint32_t> flagsWritten;  // for levels 0..6 logged in order
    };
    // Levels 1..5 are verbose, debug, info, warning, error; 0 and 6 count as info.
    const Case cases[] = {
        {7, {4, 4, 2, 1, 4}},
        {0, {}},
        {31, {4, 16, 8, 4, 2, 1, 4}},
        {8, {8}},
        {1, {1}},
    };
    // The seven levels carry the flags 4, 16, 8, 4, 2, 1, 4. A record passes if its flag is in the
    // mask: 7 = 4 + 2 + 1 drops the 16 and the 8 and leaves 4, 4, 2, 1, 4.
    for (const auto& c : cases) {
        auto recorder = std::make_shared<logtest::RecordingLogger>();
        KVLog::add(recorder);
        JQLogConfig::sharedInstance()->setCommenLogLevel(c.mask);
        for (long level = 0; level <= 6; ++level) QVLog(level, "QVTest", "level %ld", level);
        // The recorder is complete only after the flush. It is then removed, so that the next mask
        // starts with an empty one.
        KVLog::flushAll();
        KVLog::remove(recorder);

        std::vector<uint32_t> flags;
        for (const auto& record : recorder->records()) {
            flags.push_back(record.flag);
            // The record's level is the mask in force and not the level of the call, which shows
            // in the flag only.
            EXPECT_EQ(record.level, c.mask);
            EXPECT_EQ(record.tag, "QVTest");
            EXPECT_EQ(record.fileName, "LogFormatTests");
            EXPECT_EQ(record.file, __FILE__);
            EXPECT_TRUE(record.function.empty());
            EXPECT_EQ(record.context, 0);
        }
        EXPECT_EQ(flags, c.flagsWritten) << "mask " << c.mask;
    }
}

TEST_F(LogTest, SinkWithoutPrefixLogsWithoutTag) {
    auto recorder = std::make_shared<logtest::RecordingLogger>();
    KVLog::add(recorder);
    // Level 4 is warning, flag 2, which the default mask 7 lets through. The file name loses its
    // folder and its extension.
    jq_ALLog(4, "/src/LWUI/LWControllerRouter.m", 88, nullptr, "no route");
    KVLog::flushAll();
    const auto records = recorder->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].tag.has_value());
    EXPECT_EQ(records[0].flag, KVLogFlagWarning);
    EXPECT_EQ(records[0].fileName, "LWControllerRouter");
    EXPECT_EQ(records[0].line, 88u);
    EXPECT_EQ(records[0].message, "no route");
}

TEST_F(LogTest, ErrorIsInTheFileWhenTheCallReturns) {
    ForeignTimeZone zone;
    KVClock::useManualClock(kMay6At140309_125);
    const std::string directory = logtest::freshDirectory("sync-error");
    auto manager = std::make_shared<JQLogFileManager>(directory);
    auto fileLogger = std::make_shared<KVFileLogger>(manager);
    fileLogger->setFormatter(std::make_shared<JQLogFormatter>());
    KVLog::add(fileLogger);

    // Queued first, so it must come first: a synchronous record waits for
    // what was queued before it.
    QVLog(3, "QVOrder", "order %s", "A1");
    // The call must stay on the line directly above, or the number no longer fits.
    const unsigned long infoLine = __LINE__ - 1;
    QVLog(5, "QVOrder", "payment failed: %d", 4001);
    const unsigned long errorLine = __LINE__ - 1;

    const auto files = manager->sortedLogFilePaths();
    ASSERT_EQ(files.size(), 1u);
    // The head of a line names the thread that made the call, so label and id are taken here, on
    // that same thread.
    const std::string where = dispatch_current_queue_label() + ":" + std::to_string(::gettid()) + " LogFormatTests:";
    EXPECT_EQ(kvtest::readFile(files[0]),
              "[2024-05-06 14:03:09:125 QVOrder info " + where + std::to_string(infoLine) + "]:order A1\n\n" +
                  "[2024-05-06 14:03:09:125 QVOrder error " + where + std::to_string(errorLine) +
                  "]:payment failed: 4001\n\n");
}

TEST_F(LogTest, InitLogSystemAddsOneFileLoggerOnlyWhenFilesAreWanted) {
    // Zero and a negative number both mean no log files, as does the null config below.
    for (int64_t count : {0, -1}) {
        auto config = std::make_shared<JQLogConfig>();
        config->setFileLoggerNum(count);
        JQLog::initLogSystemWithConfig(config);
        EXPECT_TRUE(KVLog::loggers().empty()) << "fileLoggerNum " << count;
    }
    JQLog::initLogSystemWithConfig(nullptr);
    EXPECT_TRUE(KVLog::loggers().empty());

    auto config = JQLogConfig::sharedInstance();
    config->setLogModuleName("QV");
    config->setFileLoggerNum(3);
    config->setFileLoggerSize(4096);
    JQLog::initLogSystemWithConfig(config);
    const auto loggers = KVLog::loggers();
    ASSERT_EQ(loggers.size(), 1u);
    auto fileLogger = std::dynamic_pointer_cast<KVFileLogger>(loggers[0]);
    ASSERT_TRUE(fileLogger);
    EXPECT_EQ(fileLogger->logFileManager(), JQLogFileManager::sharedInstance());
    EXPECT_EQ(fileLogger->logFileManager()->logDirectory(), logtest::root() + "/JQLogs");
    EXPECT_EQ(fileLogger->logFileManager()->maximumNumberOfLogFiles(), 3u);
    EXPECT_EQ(fileLogger->maximumFileSize(), 4096u);
    EXPECT_EQ(fileLogger->rollingFrequency(), 0);
    EXPECT_TRUE(std::dynamic_pointer_cast<JQLogFormatter>(fileLogger->formatter()));

    // The modules' log call: tagged with the module name, dropped by the mask
    // before it is formatted.
    JQLogDebug("not written %s", "debug");
    JQLogError("written at line %d", __LINE__);
    // Read without a flush: the error is in the file when its call returns. Debug has flag 8,
    // which mask 7 does not hold.
    const std::string text = kvtest::readFile(fileLogger->activeFilePath());
    EXPECT_NE(text.find(" QV error "), std::string::npos) << text;
    EXPECT_NE(text.find("written at line"), std::string::npos) << text;
    EXPECT_EQ(text.find("not written"), std::string::npos) << text;

    // Puts the shared config's defaults back by hand, since TearDown resets only its mask.
    config->setLogModuleName("brisval");
    config->setFileLoggerNum(5);
    config->setFileLoggerSize(1048576);
}

TEST_F(LogTest, ConfigDefaults) {
    // A new object, not the shared one, so settings that other tests make there do not show here.
    const JQLogConfig config;
    EXPECT_EQ(config.commenLogLevel(), 7u);
    EXPECT_EQ(config.fileLoggerDirectory(), KVAppContainer::root() + "/Library/JQLogs");
    EXPECT_EQ(config.fileLoggerSize(), 1048576);
    EXPECT_EQ(config.fileLoggerNum(), 5);
    EXPECT_EQ(config.logModuleName(), "brisval");
    EXPECT_TRUE(config.fabricEnable());
    EXPECT_FALSE(config.fabricEnableInDebugMode());
}

}  // namespace
