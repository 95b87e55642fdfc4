/*
 * Checks that a crash writes its text to the log file and that the process still dies by the
 * expected signal. Each crash happens in the child process of a death test: startCrashLogging sets
 * up the file logger and the handlers there, the child faults, and the parent then reads the same
 * directory with crashLog. The directory carries the text from child to parent, so every crashing
 * test names its own. The cases differ in what faults and whether the main thread runs its loop;
 * the last two expect an empty log.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "Dispatch/Dispatch.h"
#include "JQLog/JQCrashTracker.h"
#include "JQLog/JQLogConfig.h"
#include "JQLog/JQLogFileManager.h"
#include "JQLog/JQLogFormatter.h"
#include "Logging/KVFileLogger.h"
#include "LogTestSupport.h"
#include "support/TestSupport.h"

namespace {

const std::string kCrashHeader = "Hi \napp has a crash,detail message as followed:\n";

// In the child process of a death test: log into `directory` and register.
void startCrashLogging(const std::string& directory) {
    auto logger = std::make_shared<KVFileLogger>(std::make_shared<JQLogFileManager>(directory));
    logger->setFormatter(std::make_shared<JQLogFormatter>());
    KVLog::add(logger);
    // Comes back in the log as a record of its own after the stack.
    JQCrashTracker::sharedInstance()->setInfo({{"user", "42"}});
    JQCrashTracker::registerUncaughtExceptionHandler();
}

// Everything the crashed child wrote into `directory`.
std::string crashLog(const std::string& directory) {
    std::string text;
    // The newest file comes first in this list, so text spread over two files would not be in
    // order of time. With no file at all the result is the empty string.
    for (const auto& path : JQLogFileManager(directory).sortedLogFilePaths()) text += kvtest::readFile(path);
    return text;
}

TEST(CrashTrackerTest, SignalNames) {
    const std::pair<int, const char*> cases[] = {
        {SIGILL, "SIGILL"}, {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},     {SIGBUS, "SIGBUS"},
        {SIGSEGV, "SIGSEGV"}, {SIGPIPE, "SIGPIPE"}, {9, "SIGUnknown"}, {0, "SIGUnknown"},
    };
    for (const auto& [signal, name] : cases) EXPECT_EQ(JQCrashTracker::signalToString(signal), name) << signal;
    // Still empty in the parent: setInfo is called in the death tests' children, whose memory is
    // not shared with this process.
    EXPECT_EQ(JQCrashTracker::sharedInstance()->info(), nlohmann::json::object());
}

class CrashBySignalTest : public ::testing::TestWithParam<int> {};

TEST_P(CrashBySignalTest, LogsTheCrashTextOnTheMainThreadThenDiesByTheSignal) {
    const int signal = GetParam();
    const std::string name = JQCrashTracker::signalToString(signal);
    const std::string directory = logtest::freshDirectory("crash-" + name);
    EXPECT_EXIT(
        {
            startCrashLogging(directory);
            ::raise(signal);
        },
        ::testing::KilledBySignal(signal), "");

    const std::string log = crashLog(directory);
    // The formatter ends the head of a line with "file:line]:", so 307 here and 309 below are the
    // line numbers the two records must carry. The rest is the message itself, up to the opening
    // bracket of the frame list.
    const std::string start = " JQCrashTracker:307]: stack: " + kCrashHeader + name + "\n\ncrash stack:\n ( \n";
    const auto at = log.find(start);
    ASSERT_NE(at, std::string::npos) << log;
    // Logged as an error, with the module tag, from the main thread.
    EXPECT_NE(log.rfind(" brisval error com.apple.main-thread:", at), std::string::npos) << log;
    // The message closes the list with ") " and one line break; the other two are what the
    // formatter puts after a message.
    const auto end = log.find(") \n\n\n", at);
    ASSERT_NE(end, std::string::npos) << log;
    // Without frames the closing bracket would follow directly, and end would equal at +
    // start.size().
    EXPECT_GT(end, at + start.size()) << "the stack has frames";
    EXPECT_NE(log.find(" JQCrashTracker:309]:JQCrashTracker info: {\"user\":\"42\"}\n\n", end), std::string::npos) << log;
}

// The generated names become part of the test names and have to differ, so only one signal that
// maps to "SIGUnknown" could be listed.
INSTANTIATE_TEST_SUITE_P(SixSignals, CrashBySignalTest,
                         ::testing::Values(SIGABRT, SIGILL, SIGSEGV, SIGFPE, SIGBUS, SIGPIPE),
                         [](const auto& info) { return JQCrashTracker::signalToString(info.param); });

TEST(CrashTrackerTest, UncaughtExceptionOnAThreadIsHandledOnTheMainThreadAndRaisedAgain) {
    const std::string directory = logtest::freshDirectory("crash-exception");
    // The condition never holds, so the main thread stays in its loop and can take over the
    // handling while the worker throws. Raising the exception again ends the child by SIGABRT,
    // with the exception's type on stderr.
    EXPECT_EXIT(
        {
            startCrashLogging(directory);
            std::thread worker([] { throw objc::NSException("NSRangeException", "index 3 beyond bounds [0 .. 1]"); });
            RunLoop::main().runUntil([] { return false; }, 30);
            worker.join();
        },
        ::testing::KilledBySignal(SIGABRT), "objc::NSException");

    const std::string log = crashLog(directory);
    // The exception brings its own stack: the reason stands alone.
    const auto at = log.find("com.apple.main-thread:");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_NE(log.find(" stack: " + kCrashHeader + "index 3 beyond bounds [0 .. 1]\n\ncrash stack:\n ( \n", at),
              std::string::npos)
        << log;
}

TEST(CrashTrackerTest, FaultWhileTheMainThreadIsBlockedIsHandledOnTheFaultingThread) {
    const std::string directory = logtest::freshDirectory("crash-blocked-main");
    EXPECT_EXIT(
        {
            startCrashLogging(directory);
            // The main thread waits in join and never runs its loop.
            std::thread worker([] { ::raise(SIGBUS); });
            worker.join();
        },
        ::testing::KilledBySignal(SIGBUS), "");

    const std::string log = crashLog(directory);
    // A plain thread has no queue label.
    EXPECT_NE(log.find(" brisval error :"), std::string::npos) << log;
    EXPECT_NE(log.find(" stack: " + kCrashHeader + "SIGBUS\n\n"), std::string::npos) << log;
}

TEST(CrashTrackerTest, AnotherExceptionAbortsAsBeforeAndTheAbortIsHandled) {
    const std::string directory = logtest::freshDirectory("crash-std-exception");
    EXPECT_EXIT(
        {
            startCrashLogging(directory);
            std::thread worker([] { throw std::runtime_error("not a platform exception"); });
            RunLoop::main().runUntil([] { return false; }, 30);
            worker.join();
        },
        ::testing::KilledBySignal(SIGABRT), "not a platform exception");
    // Not taken as an exception: the usual terminate handler aborts, and the
    // abort is a fault of its own.
    const std::string log = crashLog(directory);
    // The text of what() reaches stderr, which the death test matches, but not the log, whose
    // reason is the signal's name.
    EXPECT_EQ(log.find("not a platform exception"), std::string::npos) << log;
    EXPECT_NE(log.find(" stack: " + kCrashHeader + "SIGABRT\n\n"), std::string::npos) << log;
}

TEST(CrashTrackerTest, UnregisteringRestoresTheDefaultActions) {
    const std::string directory = logtest::freshDirectory("crash-unregistered");
    EXPECT_EXIT(
        {
            startCrashLogging(directory);
            JQCrashTracker::unregisterUncaughtExceptionHandler();
            ::raise(SIGFPE);
        },
        ::testing::KilledBySignal(SIGFPE), "");
    EXPECT_EQ(crashLog(directory), "");
}

// The mask is 2 + 4 = 6, which lacks the error flag 1 that crash records carry. The signal still
// ends the child: the mask silences the text, not the crash.
TEST(CrashTrackerTest, NothingIsLoggedWithoutTheErrorFlagInTheMask) {
    const std::string directory = logtest::freshDirectory("crash-mask");
    EXPECT_EXIT(
        {
            startCrashLogging(directory);
            JQLogConfig::sharedInstance()->setCommenLogLevel(KVLogFlagWarning | KVLogFlagInfo);
            ::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(crashLog(directory), "");
}

}  // namespace
