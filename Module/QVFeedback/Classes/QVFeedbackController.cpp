/*
 * Shows a feedback form and uploads its content together with log files. Loading the view builds
 * the subviews through getters that create each one on first use, and the text view reports its
 * length back to this controller as its delegate. A commit writes the diagnosis facts into the
 * log, plans which log bytes to attach, then posts form and logs in one multipart request. Success
 * and failure both finish through endCommitLater(), which clears isCommiting_, the flag that holds
 * back a second upload. The log must be flushed before the files are measured, or the diagnosis
 * would miss the upload.
 */
#include "QVFeedback/Classes/QVFeedbackController.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSProcessInfo.h"
#include "Foundation/NSBundle.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIView+JQFrame.h"
#include "JQKeychainManager/JQKeychainManager.h"
#include "JQLog/JQLog.h"
#include "JQLog/JQLogFileManager.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "Net/NSHTTPURLResponse.h"
#include "QVFeedback/Classes/QVFeedbackLogParts.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVSearch/Classes/Tools/QVSearchBuglyReport.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVFeedbackController);
LW_EXPORT_ROUTE(QVFeedbackController);
JQ_EXPORT_URL_PATH(QVFeedbackController);

namespace {

// The status with which the server refuses a report and says why.
constexpr long kRefusedWithMessageStatus = 480;
// Shown for each failure except a status 480 whose error carries a text of its own.
const char* const kNetworkError = "网络错误！";

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// A missing value and a JSON value of another type both give "", so the diagnosis block keeps its
// key with a string under it.
std::string textOrEmpty(const std::optional<nlohmann::json>& value) {
    return value && value->is_string() ? value->get<std::string>() : "";
}

// Without a main bundle the lookup is replaced by a null JSON value, which fails the string test
// and gives "" like a missing key.
std::string infoText(const std::string& key) {
    auto bundle = NSBundle::mainBundle();
    const auto value = bundle ? bundle->objectForInfoDictionaryKey(key) : nlohmann::json();
    return value.is_string() ? value.get<std::string>() : "";
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> QVFeedbackController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(urlPath());
}

// ------------------------------------------------------------ views

void QVFeedbackController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setupNavigationItems();
    initSubviews();
    view()->setBackgroundColor(JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->background2()));
}

void QVFeedbackController::setupNavigationItems() { setTitle("意见反馈"); }

// The frame is taken from view() on the first call, so the getter belongs after the view has
// loaded. Later calls return the same object.
const std::shared_ptr<UIScrollView>& QVFeedbackController::scrollView() {
    if (!scrollView_) {
        scrollView_ = std::make_shared<UIScrollView>(view()->bounds());
        // With automatic insets off, content starts at the very top of the screen. The phone strip
        // therefore adds the navigation bar's height itself; with both at work the gap would count
        // twice.
        scrollView_->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    }
    return scrollView_;
}

const std::shared_ptr<UIView>& QVFeedbackController::mobileNumberContainerView() {
    if (!mobileNumberContainerView_) {
        mobileNumberContainerView_ =
            std::make_shared<UIView>(CGRectMake(0, JQNavigationBarHeight() + 15, screenWidth(), 58));
        mobileNumberContainerView_->setBackgroundColor(UIColor::whiteColor());
    }
    return mobileNumberContainerView_;
}

const std::shared_ptr<UITextField>& QVFeedbackController::mobileNumberTextField() {
    if (!mobileNumberTextField_) {
        const auto style = JQStyleConfiguration::sharedInstance();
        // Centres the 22-point field in its 58-point strip: half of 58 less half of 22 puts the
        // top at 18, which leaves 18 points below as well.
        mobileNumberTextField_ = std::make_shared<UITextField>(CGRectMake(15, 29 - 11, screenWidth() - 30, 22));
        mobileNumberTextField_->setKeyboardType(UIKeyboardType::NumberPad);
        mobileNumberTextField_->setFont(UIFont::systemFontOfSize(14));
        mobileNumberTextField_->setTextColor(JQStylePaletteColor(style->black()));
        NSAttributes placeholder;
        placeholder.font = UIFont::systemFontOfSize(14);
        placeholder.foregroundColor = JQStylePaletteColor(style->gray2());
        mobileNumberTextField_->setAttributedPlaceholder(
            NSAttributedString("请填写手机号码，方便我们与你联系", placeholder));
    }
    return mobileNumberTextField_;
}

const std::shared_ptr<UIView>& QVFeedbackController::feedbackTextBgView() {
    if (!feedbackTextBgView_) {
        // The y of 0 is provisional: initSubviews() moves this view under the phone strip.
        feedbackTextBgView_ = std::make_shared<UIView>(CGRectMake(0, 0, screenWidth(), 271));
        feedbackTextBgView_->setBackgroundColor(UIColor::whiteColor());
    }
    return feedbackTextBgView_;
}

const std::shared_ptr<QVFeedbackTextView>& QVFeedbackController::feedbackTextView() {
    if (!feedbackTextView_) {
        feedbackTextView_ = QVFeedbackTextView::create(CGRectMake(15, 0, screenWidth() - 30, 271), kQVFeedbackMaxLength,
                                                       "对我们有任何建议或者反馈，请告诉我们。", UIEdgeInsets{});
        // shared_from_this() needs a controller already owned by a shared_ptr, so this getter
        // cannot be used from a constructor. The delegate link is what brings length changes to
        // currentLength().
        feedbackTextView_->setDelegate(std::static_pointer_cast<QVFeedbackController>(shared_from_this()));
    }
    return feedbackTextView_;
}

// Created without a frame, since its place depends on the size of the text view; initSubviews()
// sets it.
const std::shared_ptr<UILabel>& QVFeedbackController::characterNumberLabel() {
    if (!characterNumberLabel_) {
        characterNumberLabel_ = std::make_shared<UILabel>();
        characterNumberLabel_->setTextAlignment(NSTextAlignmentRight);
        setStyleCode(characterNumberLabel_, "14_gray2_regular");
        // The starting text, "0/500", in the same form that currentLength() writes later.
        characterNumberLabel_->setText("0/" + std::to_string(kQVFeedbackMaxLength));
    }
    return characterNumberLabel_;
}

void QVFeedbackController::initSubviews() {
    view()->addSubview(scrollView());
    scrollView()->addSubview(mobileNumberContainerView());
    mobileNumberContainerView()->addSubview(mobileNumberTextField());
    scrollView()->addSubview(feedbackTextBgView());
    // Reads the phone strip's bottom edge, so that strip must have its frame by now. The strip
    // ends 15 + 58 = 73 points below the navigation bar, which puts this background at 88.
    setY(*feedbackTextBgView(), bottom(*mobileNumberContainerView()) + 15);
    feedbackTextBgView()->addSubview(feedbackTextView());
    const CGRect text = feedbackTextView()->bounds();
    // Keeps the counter 6 points from the right edge and 11 from the bottom. In the 271-point text
    // view its top is 271 - 11 - 16 = 244, inside the strip that the text view keeps free from 235
    // down.
    characterNumberLabel()->setFrame(CGRectMake(text.size.width - 6 - 100, text.size.height - 11 - 16, 100, 16));
    feedbackTextView()->addSubview(characterNumberLabel());

    commitButton_ = jq_addRightItemWithTitle(*this, "提交");
    // The controller owns the button and the button owns this action, so a strong capture would
    // close a cycle and keep the screen alive after it is left.
    std::weak_ptr<QVFeedbackController> weakSelf = std::static_pointer_cast<QVFeedbackController>(shared_from_this());
    commitButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->commitFeedback();
        },
        UIControlEventTouchUpInside);
}

void QVFeedbackController::currentLength(int64_t length) {
    characterNumberLabel()->setText(std::to_string(length) + "/" + std::to_string(kQVFeedbackMaxLength));
}

// ------------------------------------------------------------ submitting

nlohmann::json QVFeedbackController::gatherDiagnosisInfo() {
    // The user and the keychain may be absent: their entries then fall back to "" or 0 and the
    // keys stay in place. Each entry is a pair that begins with a string, which is why nlohmann
    // builds an object here and not an array.
    auto user = QVUserManager::currentUser();
    auto device = UIDevice::currentDevice();
    auto process = NSProcessInfo::processInfo();
    auto keychain = JQKeychainManager::sharedInstance();
    return {
        {"userId", user ? user->userId().value_or("") : ""},
        {"userTag", user ? user->userTag() : 0},
        {"deviceId", keychain ? textOrEmpty(keychain->getObjectForKey("QV_Device_UUIDString")) : ""},
        {"deviceModel", deviceModel(*device)},
        {"systemName", device->systemName()},
        {"systemVersion", device->systemVersion()},
        {"physicalMemory", process->physicalMemory()},
        {"processName", process->processName()},
        {"bundleId", infoText("CFBundleIdentifier")},
        // The build number under "appVersion" and the marketing version under
        // "appBuildNumber": the report's readers expect them so.
        {"appVersion", infoText("CFBundleVersion")},
        {"appBuildNumber", infoText("CFBundleShortVersionString")},
        {"ipAddress", ipAddress(*device)},
        {"networkType", QVNetConfig::currentNetworkType()},
        {"batteryLevel", device->batteryLevel()},
    };
}

void QVFeedbackController::commitFeedback() {
    // Covers the running upload and the second after it, because the flag is cleared only in
    // endCommitLater().
    if (isCommiting_) return;
    const std::string content = feedbackTextView()->inputText();
    // This return comes before the flag is set, so an empty form can be sent again at once after
    // text is typed.
    if (content.empty()) {
        showToastWithText(view(), "请填写反馈内容");
        return;
    }
    isCommiting_ = true;

    const nlohmann::json diagnosis = gatherDiagnosisInfo();
    // The diagnosis reaches the server only as text in the log files; the form field does not hold
    // it. With the info level switched off it is gathered but not written.
    if (JQLogConfig::sharedInstance()->commenLogLevel() & KVLogFlagInfo) {
        // Into the log files that go with this report.
        JQLogInfo("===================即将上传日志===================");
        JQLogInfo("Diagnosis info is: \n%s", diagnosis.dump(4).c_str());
        // Pushes buffered lines to disk before the next step measures the files. A part's length
        // is fixed at planning time, so lines that arrive later would lie beyond the bytes that
        // are read.
        KVLog::flushAll();
    }
    const auto parts = QVFeedbackPlanLogParts(JQLogFileManager::sharedInstance()->sortedLogFilePaths());

    const std::string mobile = mobileNumberTextField()->text();
    const std::string userId = QVUserManager::currentUser()->userId().value_or("");
    // Sent before the upload starts, so the text reaches Bugly even when the request fails. The
    // user and the content travel in the error's domain.
    Bugly::reportError(NSError::errorWithDomain("用户反馈；用户ID=" + userId + "；反馈内容=" + content, 200));

    // Dumping a JSON object takes care of quotes and line breaks in the user's text. The number
    // goes as typed, possibly empty.
    const std::string feedback = nlohmann::json{{"mobile", mobile}, {"content", content}}.dump();
    jq_showLoading(view());
    std::weak_ptr<QVFeedbackController> weakSelf = std::static_pointer_cast<QVFeedbackController>(shared_from_this());
    // Pinned like every other call to the API host: the upload carries the
    // member's logs and the device's facts.
    QVBaseRequest::http_POST(
        std::string(kQVFeedbackReportPath), std::nullopt, std::nullopt, std::nullopt, true, QVDataClass::dictionary(),
        false, NSURLRequestUseProtocolCachePolicy,
        [feedback, parts](KVMultipartFormData& form) {
            // The closure holds its own copies of the form text and the plan, so it does not
            // depend on the controller or on this call's locals. The log files are opened only
            // here, some time after they were planned.
            form.appendPartWithFormData(NSData(feedback.begin(), feedback.end()), "feedback");
            for (const auto& part : parts) {
                NSData bytes;
                // A file that has gone since it was listed is left out.
                if (!NSFileManager::defaultManager()->fileExistsAtPath(part.path) ||
                    !QVFeedbackReadLogPart(part, bytes))
                    continue;
                // The part name comes from the file's index in the sorted list, so a skipped file
                // leaves a gap, such as log0 followed by log2.
                form.appendPartWithFileData(bytes, part.name, part.fileName, "application/octet-stream");
            }
        },
        nullptr,
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any&) {
            if (auto self = weakSelf.lock()) self->commitSucceeded();
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            // The callbacks hold the screen weakly: if it has been left in the meantime, the
            // result is dropped and neither a toast nor the log removal follows.
            if (auto self = weakSelf.lock()) self->commitFailed(task, error);
        });
}

void QVFeedbackController::commitSucceeded() {
    jq_hideLoading(view());
    showToastWithText(view(), "提交成功，感谢您的反馈！");
    // Called on this path only, since a retry after a failure still needs the files.
    clearOldLogFilesOfMainApp();
    endCommitLater(true);
}

void QVFeedbackController::commitFailed(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    jq_hideLoading(view());
    QVSearchBuglyReport::reportError(error, std::string(kQVFeedbackReportPath));
    std::string message = kNetworkError;
    // A failure without a task or without an HTTP response, such as a lost connection, leaves this
    // null and keeps the general message.
    auto http = task ? std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response()) : nullptr;
    // The text to show is taken from the error's domain, and only for status 480. For example, 480
    // with the domain "too long" shows "too long", while a 500 with the same domain shows the
    // general network message.
    if (http && http->statusCode() == kRefusedWithMessageStatus && error && !error->domain.empty())
        message = error->domain;
    showToastWithText(view(), message);
    endCommitLater(false);
}

void QVFeedbackController::endCommitLater(bool close) {
    std::weak_ptr<QVFeedbackController> weakSelf = std::static_pointer_cast<QVFeedbackController>(shared_from_this());
    // The delay is in nanoseconds, so 1000000000 is one second. Until then further taps are
    // ignored and the toast can be read.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 1000000000), dispatch_get_main_queue(), [weakSelf, close] {
        auto self = weakSelf.lock();
        if (!self) return;
        // Runs on the main queue, where the button's action also reads the flag, so the plain bool
        // needs no lock.
        self->isCommiting_ = false;
        if (close) lw_back(self);
    });
}

void QVFeedbackController::clearOldLogFilesOfMainApp() {
    // The block captures nothing, so the removal goes on when the controller is released, as it
    // may be when the screen closes a second later.
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [] {
        const auto library = NSSearchPathForDirectoriesInDomains(NSLibraryDirectory, NSUserDomainMask, true);
        if (library.empty()) return;
        const std::string directory = NSStringByAppendingPathComponent(library.front(), "JQLogs");
        auto fileManager = NSFileManager::defaultManager();
        if (!fileManager->fileExistsAtPath(directory)) return;
        // Takes away the folder as a whole, including files that the upload limits left out.
        fileManager->removeItemAtPath(directory);
        NSLog("清空老版本里的日志文件");
    });
}
