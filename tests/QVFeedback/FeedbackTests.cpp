// The feedback form against the local feedback endpoint: the report and its
// log files reach the server, bad input gets the form's answer, every
// failure its message, and a log folder of any size a bounded upload.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Dispatch/RunLoop.h"
#include "JQLog/JQLogConfig.h"
#include "JQLog/JQLogFileManager.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWContainerViewController.h"
#include "LocalServer/KVBrandFeedbackServer.h"
#include "Logging/KVLog.h"
#include "Net/KVReachability.h"
#include "Net/NSHTTPURLResponse.h"
#include "QVFeedback/Classes/QVFeedbackController.h"
#include "QVFeedback/Classes/QVFeedbackLogParts.h"
#include "QVNetworking/QVBaseRequest.h"
#include "UIKit/KVTestDriver.h"
#include "support/AppServerEnvironment.h"
#include "support/RecordingLogger.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

namespace feedbacktest {
namespace {

namespace fs = std::filesystem;

class Environment : public kvtest::AppServerEnvironment {
public:
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-feedback") {}
};
Environment& env() { return Environment::shared(); }

class FeedbackTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandFeedback::install(env().server());
        Bugly::resetForTesting();
        KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::ReachableViaWiFi);
        JQLogConfig::sharedInstance()->setCommenLogLevel(7);
        fs::remove_all(logDirectory());
        fs::create_directories(logDirectory());
        openRoutedWindow({"feedback"});
        driver.runUntilIdle();
    }
    void TearDown() override {
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(5);
        fs::remove_all(logDirectory());
        JQLogConfig::sharedInstance()->setCommenLogLevel(7);
    }

    static fs::path logDirectory() { return JQLogFileManager::sharedInstance()->logDirectory(); }
    // A new log file (the newest so far) holding the text.
    static fs::path addLogFile(const std::string& text) {
        const auto path = JQLogFileManager::sharedInstance()->startNewLogFile();
        EXPECT_TRUE(path);
        kvtest::writeFile(*path, text);
        return *path;
    }
    std::vector<KVServerRequest> uploads() const {
        return env().server().requests(KVServerHost::API, KVBrandFeedback::kReportPath);
    }

    std::shared_ptr<QVFeedbackController> openForm() {
        JQRouter::instance()->pushViewControllerByUrl(kQVFeedbackURL);
        driver.settle(2);
        return top();
    }
    std::shared_ptr<QVFeedbackController> top() const {
        auto container = std::dynamic_pointer_cast<LWContainerViewController>(nav->topViewController());
        if (!container) return nullptr;
        return std::dynamic_pointer_cast<QVFeedbackController>(container->rootNavigationController()->viewControllers().front());
    }
    // Types as a person does: a tap into the input, then the keys.
    void fill(const std::shared_ptr<QVFeedbackController>& form, const std::string& mobile, const std::string& text) {
        if (!mobile.empty()) ASSERT_TRUE(driver.typeText(form->mobileNumberTextField(), mobile));
        if (!text.empty()) ASSERT_TRUE(driver.typeText(form->feedbackTextView()->inputTextView(), text));
    }
    // Taps "提交" and waits until the upload has its answer.
    void submit(const std::shared_ptr<QVFeedbackController>& form) {
        const size_t before = uploads().size();
        ASSERT_TRUE(driver.tap(form->commitButton()));
        ASSERT_TRUE(waitForAnswer(before)) << "committing " << form->isCommiting() << " text \""
                                           << form->feedbackTextView()->inputText() << "\" uploads " << uploads().size()
                                           << " requests " << env().server().requests().size() << "\n"
                                           << driver.dumpViewTree();
    }
    // The server has had a new upload and the form's loading view is gone.
    bool waitForAnswer(size_t uploadsBefore) {
        return KVTestDriver::runUntil([&] {
            RunLoop::main().runUntilIdle();
            return uploads().size() > uploadsBefore && !driver.findFirst<JQLoadingView>();
        }, 30);
    }

    KVTestDriver driver;
};

TEST_F(FeedbackTest, AReportReachesTheServerWithTheLogsNewestFirstAndTheFolderGoes) {
    addLogFile("oldest lines\n");
    addLogFile("middle lines\n");
    const auto newest = addLogFile("newest lines\n");
    auto recorder = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(recorder);

    auto form = openForm();
    ASSERT_TRUE(form);
    EXPECT_TRUE(driver.findByText("意见反馈"));
    EXPECT_TRUE(driver.findByText("0/500"));
    fill(form, "13812345678", "结算页偶尔白屏");
    EXPECT_TRUE(driver.findByText("7/500"));
    driver.renderScreenToPNG((kvtest::pictureDir("QVFeedback") / "feedback-filled.png").string());
    submit(form);
    KVLog::flushAll();
    KVLog::remove(recorder);

    const auto reports = KVBrandFeedback::reports(env().server());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mobile, "13812345678");
    EXPECT_EQ(reports[0].content, "结算页偶尔白屏");
    ASSERT_EQ(reports[0].logs.size(), 3u);
    EXPECT_EQ(reports[0].logs[0].name, "log0");
    EXPECT_EQ(reports[0].logs[0].filename, newest.filename().string());
    // The diagnosis lines went into the log just before the newest file was sent.
    EXPECT_EQ(reports[0].logs[0].content.rfind("newest lines\n", 0), 0u);
    EXPECT_EQ(reports[0].logs[1].content, "middle lines\n");
    EXPECT_EQ(reports[0].logs[2].name, "log2");
    EXPECT_EQ(reports[0].logs[2].content, "oldest lines\n");

    bool banner = false, diagnosis = false;
    for (const auto& record : recorder->records()) {
        banner |= record.message == "===================即将上传日志===================";
        if (record.message.rfind("Diagnosis info is: \n", 0) == 0) {
            const auto facts = nlohmann::json::parse(record.message.substr(20), nullptr, false);
            diagnosis = facts.is_object() && facts.size() == 14 && facts["bundleId"] == "com.korvane.mall.tests" &&
                        facts["appBuildNumber"] == "3.2.1" && facts["systemName"] == "iOS" &&
                        facts["physicalMemory"].get<uint64_t>() > 0;
        }
    }
    EXPECT_TRUE(banner);
    EXPECT_TRUE(diagnosis);
    // The crash kit hears of the report.
    bool reported = false;
    for (const auto& error : Bugly::recordedReports())
        reported |= error.code == 200 && error.domain == "用户反馈；用户ID=；反馈内容=结算页偶尔白屏";
    EXPECT_TRUE(reported);

    EXPECT_TRUE(driver.findByText("提交成功，感谢您的反馈！"));
    KVTestDriver::runUntil([] { return !fs::exists(logDirectory()); }, 5);
    EXPECT_FALSE(fs::exists(logDirectory()));
    // A second later the form closes.
    driver.advance(0.5);
    EXPECT_EQ(top(), form);
    driver.advance(0.6);
    driver.settle(2);
    EXPECT_NE(top(), form);
}

TEST_F(FeedbackTest, WithoutTheInfoLevelNoDiagnosisIsLoggedButTheReportGoes) {
    JQLogConfig::sharedInstance()->setCommenLogLevel(3);
    auto recorder = std::make_shared<kvtest::RecordingLogger>();
    KVLog::add(recorder);
    auto form = openForm();
    ASSERT_TRUE(form);
    fill(form, "", "建议增加夜间模式");
    submit(form);
    KVLog::flushAll();
    KVLog::remove(recorder);
    for (const auto& record : recorder->records())
        EXPECT_EQ(record.message.find("Diagnosis info is"), std::string::npos);
    const auto reports = KVBrandFeedback::reports(env().server());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mobile, "");  // no number: sent empty, not checked
    EXPECT_TRUE(reports[0].logs.empty());
}

TEST_F(FeedbackTest, AnEmptyFormSendsNothing) {
    auto form = openForm();
    ASSERT_TRUE(form);
    fill(form, "13812345678", "");
    ASSERT_TRUE(driver.tap(form->commitButton()));
    driver.runUntilIdle();
    EXPECT_TRUE(driver.findByText("请填写反馈内容"));
    EXPECT_FALSE(form->isCommiting());
    driver.settle(3);
    EXPECT_TRUE(uploads().empty());
    EXPECT_EQ(form->mobileNumberTextField()->text(), "13812345678");
}

// Typing or pasting far more than the form takes ends at 500 characters
// (UTF-16 units), and that is what is sent.
TEST_F(FeedbackTest, TenThousandCharactersAreCutToFiveHundred) {
    struct Case {
        const char* record;
        bool paste;
        std::string text;
    } cases[] = {
        {"typed", false, std::string(600, 'a')},
        {"pasted", true, [] {
             std::string text;
             for (int i = 0; i < 10000; ++i) text += "反";
             return text;
         }()},
    };
    for (const auto& c : cases) {
        env().server().reset();
        KVBrandFeedback::install(env().server());
        auto form = openForm();
        ASSERT_TRUE(form) << c.record;
        ASSERT_TRUE(driver.tap(form->feedbackTextView()->inputTextView())) << c.record;
        if (c.paste) driver.pasteText(c.text);
        else driver.typeText(c.text);
        EXPECT_TRUE(driver.findByText("500/500")) << c.record;
        submit(form);
        const auto reports = KVBrandFeedback::reports(env().server());
        ASSERT_EQ(reports.size(), 1u) << c.record;
        EXPECT_EQ(reports[0].content, c.paste ? c.text.substr(0, 500 * 3) : c.text.substr(0, 500)) << c.record;
        driver.settle(3);  // the form closes itself
    }
}

TEST_F(FeedbackTest, TwoQuickTapsSendOneReport) {
    auto form = openForm();
    ASSERT_TRUE(form);
    fill(form, "", "两次点击");
    // The answer takes a moment: the second tap comes while it is on its way.
    KVServerFault slow;
    slow.delayMs = 300;
    env().server().setFault(KVServerHost::API, "POST", KVBrandFeedback::kReportPath, slow);
    ASSERT_TRUE(driver.tap(form->commitButton()));
    ASSERT_TRUE(driver.tap(form->commitButton()));
    ASSERT_TRUE(waitForAnswer(0));
    ASSERT_TRUE(driver.tap(form->commitButton()));  // in the second after the answer
    driver.settle(3);
    EXPECT_EQ(uploads().size(), 1u);
    env().server().clearFaults();
}

TEST_F(FeedbackTest, EveryFailureSaysWhyAndKeepsTheFormAndTheLogs) {
    struct Case {
        const char* record;
        std::function<void(KVLocalServer&)> fail;
        std::string toast;
    } cases[] = {
        {"480 with a message", [](KVLocalServer& s) { KVBrandFeedback::failNext(s, 480, 4010, "今日反馈次数已达上限"); },
         "今日反馈次数已达上限"},
        {"480 without a message", [](KVLocalServer& s) { KVBrandFeedback::failNext(s, 480, 4010, ""); }, "网络错误！"},
        {"refusal in the envelope", [](KVLocalServer& s) { KVBrandFeedback::failNext(s, 200, 5000, "系统繁忙"); },
         "网络错误！"},
        {"server error", [](KVLocalServer& s) { KVBrandFeedback::failNext(s, 500, 5000, "内部错误"); }, "网络错误！"},
        {"connection dropped", [](KVLocalServer& s) {
             KVServerFault drop;
             drop.closeConnection = true;
             s.setFault(KVServerHost::API, "POST", KVBrandFeedback::kReportPath, drop);
         }, "网络错误！"},
    };
    addLogFile("kept for the next attempt\n");
    for (const auto& c : cases) {
        env().server().reset();
        KVBrandFeedback::install(env().server());
        Bugly::resetForTesting();
        auto form = openForm();
        ASSERT_TRUE(form) << c.record;
        fill(form, "", "失败时保留");
        c.fail(env().server());
        submit(form);
        EXPECT_TRUE(driver.findByText(c.toast)) << c.record;
        // The request-error reporter heard of it with the path.
        bool reported = false;
        for (const auto& error : Bugly::recordedReports())
            reported |= error.domain.find(std::string("requestPath is: ") + kQVFeedbackReportPath) != std::string::npos;
        EXPECT_TRUE(reported) << c.record;
        driver.advance(1.1);
        driver.settle(3);
        EXPECT_EQ(top(), form) << c.record << ": the form closed";
        EXPECT_FALSE(form->isCommiting()) << c.record;
        EXPECT_EQ(form->feedbackTextView()->inputText(), "失败时保留") << c.record;
        EXPECT_TRUE(fs::exists(logDirectory())) << c.record;
        // Tried again, it goes.
        env().server().clearFaults();
        submit(form);
        EXPECT_EQ(KVBrandFeedback::reports(env().server()).size(), 1u) << c.record;
        driver.settle(3);
        fs::create_directories(logDirectory());
        addLogFile("kept for the next attempt\n");
    }
}

// Files are numbered by their place in the list, a vanished one leaves a
// gap, and the parts together never pass the limit: the file that no longer
// fits whole gives its end, those after it stay home.
TEST_F(FeedbackTest, LogPartsFollowTheListAndStayWithinTheLimit) {
    const fs::path dir = logDirectory();
    kvtest::writeFile(dir / "a.log", std::string(40, 'a'));
    kvtest::writeFile(dir / "b.log", std::string(30, 'b') + "0123456789");
    kvtest::writeFile(dir / "c.log", std::string(10, 'c'));
    const std::string a = (dir / "a.log").string(), b = (dir / "b.log").string(), c = (dir / "c.log").string();
    const std::string gone = (dir / "gone.log").string();
    struct Expected {
        std::string name;
        uint64_t length;
        bool cut;
    };
    struct Case {
        const char* record;
        std::vector<std::string> paths;
        uint64_t limit;
        std::vector<Expected> parts;
    } cases[] = {
        {"all fit, one gone", {a, gone, c}, 1000, {{"log0", 40, false}, {"log2", 10, false}}},
        {"second cut to its end", {a, b, c}, 50, {{"log0", 40, false}, {"log1", 10, true}}},
        {"the first alone passes", {b, a}, 25, {{"log0", 25, true}}},
        {"exact fit leaves the rest", {a, c, b}, 50, {{"log0", 40, false}, {"log1", 10, false}}},
        {"nothing listed", {}, 50, {}},
    };
    for (const auto& c : cases) {
        const auto parts = QVFeedbackPlanLogParts(c.paths, c.limit);
        ASSERT_EQ(parts.size(), c.parts.size()) << c.record;
        uint64_t total = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(parts[i].name, c.parts[i].name) << c.record;
            EXPECT_EQ(parts[i].length, c.parts[i].length) << c.record;
            EXPECT_EQ(parts[i].cut, c.parts[i].cut) << c.record;
            total += parts[i].length;
        }
        EXPECT_LE(total, c.limit) << c.record;
    }
    // A cut part carries the file's end: its newest lines.
    NSData bytes;
    ASSERT_TRUE(QVFeedbackReadLogPart(QVFeedbackPlanLogParts({b, a}, 10).front(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
}

// A 2 GB log file (sparse: it takes no disk) goes as its last 8 MiB; the
// upload ends, and the report arrives.
TEST_F(FeedbackTest, AHugeLogFolderMakesABoundedUpload) {
    addLogFile("an older file\n");
    const auto huge = addLogFile("");
    fs::resize_file(huge, 2ull * 1024 * 1024 * 1024);
    {
        std::fstream out(huge, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(-12, std::ios::end);
        out << "last line.\n\n";
    }
    auto form = openForm();
    ASSERT_TRUE(form);
    fill(form, "", "日志太大");
    submit(form);
    const auto reports = KVBrandFeedback::reports(env().server());
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].logs.size(), 1u);
    EXPECT_EQ(reports[0].logs[0].name, "log0");
    EXPECT_EQ(reports[0].logs[0].content.size(), kQVFeedbackLogUploadLimit);
    EXPECT_TRUE(reports[0].logs[0].content.ends_with("last line.\n\n"));
    ASSERT_EQ(uploads().size(), 1u);
    EXPECT_LT(uploads()[0].header("Content-Length").size(), 9u);  // under 100 MB
    EXPECT_TRUE(driver.findByText("提交成功，感谢您的反馈！"));
}

// A folder of 10,000 log files: the upload carries the newest the endpoint
// accepts, newest first, and the report arrives (a retry would too).
TEST_F(FeedbackTest, AFolderOfManyLogFilesSendsTheNewestTheServerTakes) {
    // The files take the log manager's own names: one stamp, numbered as
    // the manager numbers the files it starts within one minute (zero-padded:
    // files of one time stamp are listed by name).
    const std::string first = addLogFile("").filename().string();
    const std::string stem = first.substr(0, first.size() - 4);  // without ".log"
    fs::remove_all(logDirectory());
    fs::create_directories(logDirectory());
    constexpr int kFiles = 10000;
    std::vector<std::string> names;
    for (int i = 0; i < kFiles; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%05d", i + 2);
        names.push_back(stem + " " + number + ".log");
        kvtest::writeFile(logDirectory() / names.back(), "file " + std::to_string(i) + "\n");
    }
    ASSERT_EQ(JQLogFileManager::sharedInstance()->sortedLogFilePaths().size(), size_t{kFiles});
    auto form = openForm();
    ASSERT_TRUE(form);
    fill(form, "", "日志很多");
    submit(form);
    EXPECT_TRUE(driver.findByText("提交成功，感谢您的反馈！"));
    const auto reports = KVBrandFeedback::reports(env().server());
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].logs.size(), kQVFeedbackLogUploadMaxFiles);
    EXPECT_LT(kQVFeedbackLogUploadMaxFiles, KVBrandFeedback::kMaxParts) << "the form field is a part too";
    // The parts by their names (the server keeps them in name order).
    std::map<std::string, std::string> fileOf, contentOf;
    for (const auto& log : reports[0].logs) {
        fileOf[log.name] = log.filename;
        contentOf[log.name] = log.content;
    }
    // The logger's own file, when it made a new one for the diagnosis
    // lines, is the newest of all.
    const size_t shift = fileOf["log0"] == names[kFiles - 1] ? 0 : 1;
    for (size_t i = 0; i < kQVFeedbackLogUploadMaxFiles; ++i) {
        const std::string part = "log" + std::to_string(i);
        ASSERT_TRUE(fileOf.count(part)) << part;
        if (i >= shift) EXPECT_EQ(fileOf[part], names[kFiles - 1 - (i - shift)]) << part;
    }
    EXPECT_EQ(contentOf["log" + std::to_string(shift + 1)], "file " + std::to_string(kFiles - 2) + "\n");
}

// The endpoint takes only what the form can send: sent past the form, an
// over-long text or an oversized body is refused with its reason.
TEST_F(FeedbackTest, TheEndpointRefusesWhatTheFormWouldNotSend) {
    struct Case {
        const char* record;
        std::string content;
        size_t padding;
        std::string message;
    } cases[] = {
        {"10,000 characters", std::string(10000, 'x'), 0, "反馈内容不能超过500字"},
        {"empty content", "", 0, "请填写反馈内容"},
        {"body over the bound", "ok", KVBrandFeedback::kMaxBodyBytes + 1, "日志文件过大"},
    };
    for (const auto& c : cases) {
        bool done = false;
        std::string domain;
        long status = 0;
        const std::string feedback = nlohmann::json{{"mobile", ""}, {"content", c.content}}.dump();
        QVBaseRequest::http_POST(
            std::string(KVBrandFeedback::kReportPath), std::nullopt, std::nullopt, std::nullopt, true,
            QVDataClass::dictionary(), false, NSURLRequestUseProtocolCachePolicy,
            [&](KVMultipartFormData& form) {
                form.appendPartWithFormData(NSData(feedback.begin(), feedback.end()), "feedback");
                if (c.padding) form.appendPartWithFileData(NSData(c.padding, 'p'), "log0", "big.log", "text/plain");
            },
            nullptr,
            [&](const auto&, const auto&, const auto&) { done = true; },
            [&](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
                done = true;
                domain = error ? error->domain : "";
                if (auto http = task ? std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response()) : nullptr)
                    status = http->statusCode();
            });
        ASSERT_TRUE(KVTestDriver::runUntil([&] { return done; }, 30)) << c.record;
        EXPECT_EQ(status, KVBrandFeedback::kRefusedStatus) << c.record;
        EXPECT_EQ(domain, c.message) << c.record;
    }
    EXPECT_TRUE(KVBrandFeedback::reports(env().server()).empty());
}

}  // namespace
}  // namespace feedbacktest
