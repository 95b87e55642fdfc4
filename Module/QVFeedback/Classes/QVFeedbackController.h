// "zuderezado://feedback" ("意见反馈"): a suggestion or complaint of at most
// 500 characters and an optional mobile number, sent with the app's log
// files and a block of diagnosis facts written into the log just before.
//
// One upload at a time: "提交" does nothing while one runs and for the
// second after it ends. After success the log folder is removed and the
// screen closes a second later; after a failure the text stays and the logs
// are kept for the next attempt. The logs travel within a size limit
// (QVFeedbackLogParts.h), so a log folder of any size makes a bounded upload.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVFeedback/Classes/QVFeedbackTextView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextField.h"

inline constexpr const char* kQVFeedbackURL = "zuderezado://feedback";
inline constexpr const char* kQVFeedbackReportPath = "/xhr/front/support/feedback/report";
inline constexpr int64_t kQVFeedbackMaxLength = 500;

class QVFeedbackController : public JQBaseController, public LWRouteTargetProtocol, public JQTextViewDelegate {
    OBJC_CLASS(QVFeedbackController, JQBaseController)
public:
    static std::string urlPath() { return kQVFeedbackURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // The route has no parameters.
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void setupNavigationItems();
    void initSubviews();

    // The counter follows the text input's length.
    void currentLength(int64_t length) override;
    // Sends the form (the "提交" button).
    void commitFeedback();

    // The facts about user, device, app and network sent with the logs.
    static nlohmann::json gatherDiagnosisInfo();
    // Removes "<Library>/JQLogs" on a global queue, without waiting.
    static void clearOldLogFilesOfMainApp();

    const std::shared_ptr<UIScrollView>& scrollView();
    const std::shared_ptr<UIView>& mobileNumberContainerView();
    const std::shared_ptr<UITextField>& mobileNumberTextField();
    const std::shared_ptr<UIView>& feedbackTextBgView();
    const std::shared_ptr<QVFeedbackTextView>& feedbackTextView();
    const std::shared_ptr<UILabel>& characterNumberLabel();
    std::shared_ptr<UIButton> commitButton() const { return commitButton_; }
    bool isCommiting() const { return isCommiting_; }

private:
    void commitSucceeded();
    void commitFailed(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    // Lets "提交" work again a second from now (and closes the screen then when asked).
    void endCommitLater(bool close);

    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIView> mobileNumberContainerView_;
    std::shared_ptr<UITextField> mobileNumberTextField_;
    std::shared_ptr<UIView> feedbackTextBgView_;
    std::shared_ptr<QVFeedbackTextView> feedbackTextView_;
    std::shared_ptr<UILabel> characterNumberLabel_;
    std::shared_ptr<UIButton> commitButton_;
    bool isCommiting_ = false;
};
