/*
 * Runs the capture of one side of an ID card. viewDidLoad puts up a full-screen image view, hands
 * it with the scan rectangle to the manager, starts detection and then lays the controls over it.
 * Reports are moved to the main queue and end in showToastWithLiveDetectStatus, which shows a
 * notice or, on status 3, passes the result to completionHandler and leaves the screen. finished_
 * makes that hand-over happen once. detectType has to be set before the view loads, because both
 * the detection and the texts read it there.
 */
#include "QVAuth/OVKSOcrDetectController.h"

#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVAuth/QVAuthSettings.h"
#include "QVAuth/QVAuthUtils.h"
#include "QVLog/QVLogger.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(OVKSOcrDetectController);

namespace {

// Scale from a 375 by 667 layout, width and height separately: on a 414 by 736 screen captureW(20)
// is 22.08 and captureH(58) is 64.
CGFloat captureW(CGFloat n) { return n * UIScreen::mainScreen()->bounds().size.width / 375.0; }
CGFloat captureH(CGFloat n) { return n * UIScreen::mainScreen()->bounds().size.height / 667.0; }

// The label comes back without a frame; setupViews measures its text and places it.
std::shared_ptr<UILabel> hintLabel(const std::string& text) {
    auto label = std::make_shared<UILabel>();
    label->setText(text);
    label->setFont(UIFont::systemFontOfSizeWeight(14, UIFontWeightRegular));
    label->setTextColor(UIColor_colorWithHexAlphaColor("FFFFFF"));
    return label;
}

}  // namespace

CGRect OVKSOcrDetectController::scanRect() {
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    // Used both for the region given to the manager and for the drawn border, so the two always
    // match. On a 375 by 667 screen it is 360 by 227 at x 7.5; the top stays at 240 on every
    // screen.
    return CGRectMake((W - captureW(360)) / 2, 240, captureW(360), captureH(227));
}

const std::shared_ptr<UIButton>& OVKSOcrDetectController::backBarButton() {
    // Created on first use and then reused, so setupViews can call the getter repeatedly and still
    // mean the same button. The frame is set there, not here.
    if (!backBarButton_) {
        backBarButton_ = std::make_shared<UIButton>();
        backBarButton_->setImage(UIImage_jq_imageNamed("back", "QVAuth"), UIControlStateNormal);
        backBarButton_->setImage(UIImage_jq_imageNamed("back", "QVAuth"), UIControlStateHighlighted);
        backBarButton_->setAccessibilityLabel("返回");
        std::weak_ptr<OVKSOcrDetectController> weakSelf = self_as<OVKSOcrDetectController>();
        backBarButton_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->doBack();
            },
            UIControlEventTouchUpInside);
    }
    return backBarButton_;
}

const std::shared_ptr<UILabel>& OVKSOcrDetectController::navTitleLabel() {
    if (!navTitleLabel_) {
        navTitleLabel_ = std::make_shared<UILabel>();
        navTitleLabel_->setText("身份证采集");
        navTitleLabel_->setFont(UIFont::systemFontOfSizeWeight(17, UIFontWeightRegular));
        navTitleLabel_->setTextColor(UIColor::whiteColor());
        navTitleLabel_->setTextAlignment(NSTextAlignmentCenter);
    }
    return navTitleLabel_;
}

void OVKSOcrDetectController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    imageView_ = std::make_shared<UIImageView>();
    imageView_->setFrame(view()->bounds());
    imageView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(imageView_);
    // Needs imageView_ already framed, since the manager receives it at construction.
    manager_ = std::make_shared<OVKSOcrSdkManager>(imageView_, scanRect());
    manager_->setTimeoutInterval(20);
    std::weak_ptr<OVKSOcrDetectController> weakSelf = self_as<OVKSOcrDetectController>();
    // The manager belongs to this controller, so its callback holds the controller weakly to avoid
    // a cycle. The queued block then holds it strongly and copies the report, so both last until
    // the report is handled. As the block runs in a later turn of the main queue, setupViews has
    // finished by then.
    manager_->startDetectWithBusinessID(QVAuthSettings::ocrBusinessId(), static_cast<int>(detectType),
                                        [weakSelf](unsigned status, const nlohmann::json& dict) {
                                            auto self = weakSelf.lock();
                                            if (!self) return;
                                            dispatch_async(dispatch_get_main_queue(), [self, status, dict] {
                                                self->showToastWithLiveDetectStatus(status, dict);
                                            });
                                        });
    setupViews();
}

void OVKSOcrDetectController::setupViews() {
    view()->setBackgroundColor(UIColor::blackColor());
    const CGRect image = imageView_->frame();
    // Image views ignore touches by default, and the back button inside this one would then get no
    // taps.
    imageView_->setUserInteractionEnabled(true);
    backBarButton()->setFrame(CGRectMake(image.origin.x + captureW(20), image.origin.y + captureH(58), captureW(20), captureW(20)));
    imageView_->addSubview(backBarButton());
    navTitleLabel()->setFrame(CGRectMake(image.size.width / 2 - 100, CGRectGetMidY(backBarButton()->frame()) - 12, 200, 24));
    imageView_->addSubview(navTitleLabel());

    auto border = std::make_shared<UIImageView>(UIImage_jq_imageNamed("detectBorder", "QVAuth"));
    border->setFrame(scanRect());
    view()->addSubview(border);
    // Any detectType other than 1 gets the emblem-side texts.
    const bool front = detectType == 1;
    auto side = std::make_shared<UILabel>();
    side->setText(front ? "人像面拍摄" : "国徽面拍摄");
    side->setFont(UIFont::systemFontOfSizeWeight(20, UIFontWeightRegular));
    side->setTextColor(UIColor_colorWithHexAlphaColor("FFFFFF"));
    side->setTextAlignment(NSTextAlignmentCenter);
    side->setFrame(CGRectMake(image.size.width / 2 - 100, CGRectGetMaxY(border->frame()) + captureW(28), 200, 24));
    view()->addSubview(side);
    const char* hints[] = {"保持光线明亮", front ? "将身份证人像面放入采集框中" : "将身份证国徽面放入采集框中",
                           "文字不要有反光、遮挡"};
    // Each row starts 30 scaled points below the last, 10 for the bullet and 20 for the gap. With
    // the border ending at 467 on a 375 by 667 screen, the bullets start at 552, 582 and 612.
    CGFloat bulletTop = CGRectGetMaxY(border->frame()) + captureW(85);
    for (const char* text : hints) {
        auto bullet = std::make_shared<UIImageView>(UIImage_jq_imageNamed("ellipse", "QVAuth"));
        bullet->setFrame(CGRectMake(image.origin.x + captureW(88), bulletTop, captureW(10), captureW(10)));
        view()->addSubview(bullet);
        auto label = hintLabel(text);
        // Only the measured width is used; the height is fixed at 16 so that the text centres on
        // its bullet.
        const CGSize size = label->sizeThatFits(CGSizeMake(image.size.width, captureW(16)));
        label->setFrame(CGRectMake(CGRectGetMaxX(bullet->frame()) + captureW(8), CGRectGetMidY(bullet->frame()) - captureW(8),
                                   size.width, captureW(16)));
        view()->addSubview(label);
        bulletTop = CGRectGetMaxY(bullet->frame()) + captureW(20);
    }
    // Reordering works only among siblings, so the border is raised within the root view and the
    // button and title within the image view.
    view()->bringSubviewToFront(border);
    imageView_->bringSubviewToFront(backBarButton());
    imageView_->bringSubviewToFront(navTitleLabel());
}

void OVKSOcrDetectController::showToastWithLiveDetectStatus(unsigned status, const nlohmann::json& params) {
    if (finished_) {
        // The screen is already leaving with its capture: a repeated report
        // hands nothing back twice. A picture it carries belongs to nobody.
        if (status == 3 && params.is_object() && params.contains("imageFilePath") && params["imageFilePath"].is_string()) {
            // The error_code overload does not throw, so a file that is already gone causes no
            // trouble.
            std::error_code ec;
            std::filesystem::remove(params["imageFilePath"].get<std::string>(), ec);
        }
        QVLog(3, "QVAuth", "OCR识别状态: %ld", static_cast<long>(status));
        return;
    }
    switch (status) {
        case 2: OVKSToastView::showNotice("业务ID不可用"); break;
        case 3:
            // Set before the handler runs, so a report that is already queued or arrives during
            // the hand-over takes the early branch above.
            finished_ = true;
            manager_->stopDetect();
            // With a handler the picture file is left in place for it; without one it is deleted
            // here, since nothing else would receive its path.
            if (completionHandler) {
                completionHandler(params);
            } else if (params.is_object() && params.contains("imageFilePath") && params["imageFilePath"].is_string()) {
                std::error_code ec;
                std::filesystem::remove(params["imageFilePath"].get<std::string>(), ec);
            }
            lw_back(self_as<UIViewController>());
            break;
        case 4:
            // Detection ends but finished_ stays false and the screen remains, so the member
            // leaves with the back button.
            manager_->stopDetect();
            OVKSToastView::showNotice("检测不通过");
            break;
        case 5: OVKSToastView::showNotice("获取配置信息超时"); break;
        case 6:
            manager_->stopDetect();
            OVKSToastView::showDetectTimeout(self_as<UIViewController>());
            break;
        case 8: OVKSToastView::showNotice("网络不可用"); break;
        case 10: QVAuthUtils::judgeCameraLimits(); break;
        // Other statuses change nothing on screen and are only logged below.
        default: break;
    }
    QVLog(3, "QVAuth", "OCR识别状态: %ld", static_cast<long>(status));
}

void OVKSOcrDetectController::backAndCloseButtonDidTapped() { doBack(); }

// Leaving this way does not call completionHandler; detection is stopped once the view has
// disappeared.
void OVKSOcrDetectController::doBack() { lw_back(self_as<UIViewController>()); }

void OVKSOcrDetectController::viewDidDisappear(bool animated) {
    JQBaseController::viewDidDisappear(animated);
    auto self = self_as<OVKSOcrDetectController>();
    // The block holds the controller strongly, so the manager still exists when the stop runs,
    // even if the screen has been dropped meanwhile. After statuses 3, 4 and 6 this is a second
    // stopDetect on the same manager.
    dispatch_async(dispatch_get_main_queue(), [self] {
        if (self->manager_) self->manager_->stopDetect();
    });
}
