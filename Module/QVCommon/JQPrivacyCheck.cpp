/*
 * Shows a privacy agreement in a window of its own and records the user's consent. check decides
 * whether to show it, innerCheckPrivacy builds the window with its first alert, and the two
 * buttons lead to agree or decline. decline puts up a second alert, which either ends the process
 * or returns to the first. A tap on the message is mapped to a character, then to a link segment,
 * whose page opens through the router. The shared instance keeps the window, model, label and
 * alerts between these steps, so the handlers do nothing useful until innerCheckPrivacy has run.
 */
#include "QVCommon/JQPrivacyCheck.h"

#include "JQUI/Popup/JQAlertView.h"
#include "JQPlatform/JQPlatformAppDelegate.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "Graphics/KVTextLayout.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSUserDefaults.h"
#include "QVNetworking/QVNetConfig.h"
#include "UIKit/UIApplication.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UILabel.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(JQPrivacyCheck);

namespace {

// Each erase closes the gap, so the search resumes at the same position and also finds adjacent
// matches. `what` must not be empty: an empty match would never shorten the text and the loop
// would not end.
std::string removeAll(std::string text, const std::string& what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

// The window the app shows its screens in: the app delegate's, else the
// top visible window of normal level.
std::shared_ptr<UIWindow> appWindow() {
    auto app = UIApplication::sharedApplication();
    // The cast gives null for a delegate of another class, which leaves the search to the visible
    // windows.
    auto delegate = app ? std::dynamic_pointer_cast<JQPlatformAppDelegate>(app->delegate()) : nullptr;
    if (delegate && delegate->window()) return delegate->window();
    for (const auto& w : UIWindow::kvVisibleWindows())
        if (w->windowLevel() == UIWindowLevelNormal) return w;
    return nullptr;
}

}  // namespace

// A colour that is present but empty counts as none and falls back to the type's. A segment of a
// type other than 1 or 3 without a colour gets only the font.
NSMutableAttributedString JQPrivacyDetailInfo(const std::vector<JQPrivacyTextSegment>& segments, double fontSize) {
    NSMutableAttributedString text;
    const UIFont font = UIFont::systemFontOfSize(fontSize);
    for (const auto& segment : segments) {
        NSAttributes attributes;
        attributes.font = font;
        if (segment.color && !segment.color->empty()) {
            attributes.foregroundColor = UIColor_colorWithHexString(*segment.color, 1);
        } else if (segment.type == 1) {
            attributes.foregroundColor = UIColor_colorWithHexString("007AFF", 1);
        } else if (segment.type == 3) {
            attributes.foregroundColor = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->gray2());
        }
        text.appendAttributedString(NSAttributedString(segment.value, attributes));
    }
    return text;
}

// Lays the text out again at the label's size, with its line limit and break mode, and turns the
// point into a character index. A point outside the text snaps to the nearest line and character,
// so a tap in the margin beside a link can still count as a hit.
bool JQDidTapAttributedTextInLabel(const UILabel& label, CGPoint location, NSRange range) {
    auto attributed = label.attributedText();
    if (!attributed || attributed->length() == 0) return false;
    const CGSize size = label.bounds().size;
    KVTextLayoutOptions options;
    options.size = size;
    options.numberOfLines = label.numberOfLines();
    options.lineBreakMode = label.lineBreakMode();
    KVTextLayout layout(*attributed, options);
    const auto& lines = layout.lines();
    if (lines.empty()) return false;
    const CGSize box = layout.usedSize();
    // The text box sits centred in the label.
    const CGPoint point{location.x - (size.width - box.width) / 2, location.y - (size.height - box.height) / 2};

    // The nearest line, then the nearest character on it.
    const KVTextLine* line = &lines.back();
    for (const auto& l : lines) {
        // The first line whose bottom lies below the point is taken, so a point above the text
        // gets the first line and one below it keeps the last.
        if (point.y < l.top + l.height) {
            line = &l;
            break;
        }
    }
    // Default for a point past the line's end: its last character, or its start when the line is
    // empty.
    size_t index = line->range.location + (line->range.length ? line->range.length - 1 : 0);
    const CGFloat x = point.x - line->x;
    for (size_t k = 0; k < line->range.length; ++k) {
        // The width of the line's first k + 1 characters, so the first prefix wider than x ends in
        // the character hit. With prefixes of 14, 28 and 42 points and x = 30, k is 2.
        const CGFloat width =
            attributed->attributedSubstringFromRange(NSMakeRange(line->range.location, k + 1)).size().width;
        if (x < width) {
            index = line->range.location + k;
            break;
        }
    }
    // The end is exclusive: a range at 5 of length 3 accepts 5, 6 and 7.
    return index >= range.location && index < range.location + range.length;
}

std::shared_ptr<JQPrivacyCheck> JQPrivacyCheck::instance() {
    // Must be held by a shared_ptr, because the alert blocks get their weak reference through
    // shared_from_this.
    static const auto shared = std::make_shared<JQPrivacyCheck>();
    return shared;
}

// integerForKey gives 0 for a key never stored, so a stored version has to be nonzero to count as
// consent.
bool JQPrivacyCheck::isPrivacyAgreed() const {
    return NSUserDefaults::standardUserDefaults()->integerForKey(kPrivacyCloudyAgreementAlertAgreed) != 0;
}

std::string JQPrivacyCheck::getSoftware() {
    return NSStringFormat("%s/%s", QVNetConfig::sharedInstance()->getH5Host().c_str(), "qv/agreement/software");
}

std::string JQPrivacyCheck::getPrivate() {
    return NSStringFormat("%s/%s", QVNetConfig::sharedInstance()->getH5Host().c_str(), "qv/agreement/private");
}

std::shared_ptr<JQPrivacyModel> JQPrivacyCheck::localDefaultModel() const {
    auto model = std::make_shared<JQPrivacyModel>();
    model->version = 2;
    model->textVO = {
        {"感谢您使用i澜岫！我们非常重视您的个人信息和隐私安全。为了更好地保障您的个人权益，请您在使用i澜岫前仔细阅读", 3,
         std::nullopt, std::nullopt},
        {"《i澜岫平台服务协议》", 1, std::nullopt, getSoftware()},
        {"和", 3, std::nullopt, std::nullopt},
        {"《i澜岫隐私政策》", 1, std::nullopt, getPrivate()},
        {"，在您充分理解并同意全部内容后开始使用我们的产品和服务。我们将严格按照法律法规及协议政策约定收集、使用和保护您的个"
         "人信息，感谢您的信任！\n\n请注意，i澜岫不向未成年人提供服务。如果您尚未成年，请不要尝试注册或使用本平台。",
         3, std::nullopt, std::nullopt},
    };
    return model;
}

void JQPrivacyCheck::check(const std::shared_ptr<JQPrivacyModel>& model, AgreedBlock agreedBlock) {
    // Replaced on every call, even when nothing is shown, so agreeing runs the block of the latest
    // caller.
    agreedBlock_ = std::move(agreedBlock);
    // A given model is shown whatever version is stored; only the built-in one depends on earlier
    // consent.
    if (model) {
        innerCheckPrivacy(model);
        return;
    }
    if (!isPrivacyAgreed()) innerCheckPrivacy(localDefaultModel());
}

// The model must not be null, as its segments are read at once.
void JQPrivacyCheck::innerCheckPrivacy(const std::shared_ptr<JQPrivacyModel>& model) {
    NSMutableAttributedString text = JQPrivacyDetailInfo(model->textVO, 14);

    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    // Hidden before its reference is replaced, so two agreement windows are not up together.
    if (privacyWindow_) privacyWindow_->setHidden(true);
    privacyWindow_ = window;
    privacyModel_ = model;

    // Weak, because this object owns the alert, and strong captures in the alert's blocks would
    // form a cycle.
    std::weak_ptr<JQPrivacyCheck> weakSelf = std::static_pointer_cast<JQPrivacyCheck>(shared_from_this());
    auto alert = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("亲爱的澜岫用户"), text.string(), std::string("不同意"),
        [weakSelf](JQAlertView&) {
            if (auto self = weakSelf.lock()) self->decline();
        },
        std::string("同意"),
        [weakSelf](JQAlertView&) {
            if (auto self = weakSelf.lock()) self->agree();
        });
    // The buttons' own handlers decide what happens to the alert: decline only hides it, so that
    // it can come back.
    alert->setDontCallDefaultDismissWhenClick(true);

    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 4;
    NSAttributes spacing;
    spacing.paragraphStyle = paragraph;
    // Covers the whole text and adds to the fonts and colours the segments already carry.
    text.addAttributes(spacing, NSMakeRange(0, text.length()));
    alert->resetNoticeInfoWithAttributeRefitFrame(text);

    const auto& label = alert->noticeInfoLabel();
    label->setHidden(false);
    // A UILabel ignores touches by default, so without this the recogniser would never fire.
    label->setUserInteractionEnabled(true);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addActionBlock([weakSelf](UIGestureRecognizer& recognizer) {
        if (auto self = weakSelf.lock()) self->handleTapOnLabel(recognizer);
    });
    label->addGestureRecognizer(tap);
    infoLabel_ = label;

    const auto& rootView = root->view();
    rootView->addSubview(alert);
    // Centred after the refit, which can change the alert's size.
    alert->setCenter(CGPointMake(CGRectGetMidX(rootView->bounds()), CGRectGetMidY(rootView->bounds())));
    rootView->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.5));
    agreementAlert_ = alert;
    declineAlert_.reset();

    // UIKit puts normal windows at 0 and the status bar at 1000, so this one lies at 998: over the
    // app's screens, under the status bar.
    window->setWindowLevel(UIWindowLevelStatusBar - 2);
    window->setBackgroundColor(UIColor::clearColor());
    window->setHidden(false);
    window->makeKeyAndVisible();
}

void JQPrivacyCheck::decline() {
    if (!agreementAlert_ || !privacyWindow_) return;
    // Hidden rather than removed, so showAgainAfterDecline can bring it back with its text and tap
    // handling in place.
    agreementAlert_->setHidden(true);
    agreementAlert_->setAlpha(0);

    std::weak_ptr<JQPrivacyCheck> weakSelf = std::static_pointer_cast<JQPrivacyCheck>(shared_from_this());
    auto second = JQAlertView::initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string("同意隐私声明政策才能继续使用"), std::string("若您不同意本隐私声明政策，很遗憾我们将无法为您提供服务"),
        std::string("仍不同意"),
        [weakSelf](JQAlertView&) {
            if (auto self = weakSelf.lock()) self->confirmDecline();
        },
        std::string("再次查看"),
        [weakSelf](JQAlertView&) {
            if (auto self = weakSelf.lock()) self->showAgainAfterDecline();
        });
    second->setDontCallDefaultDismissWhenClick(true);
    const auto& rootView = privacyWindow_->rootViewController()->view();
    rootView->addSubview(second);
    second->setCenter(CGPointMake(CGRectGetMidX(rootView->bounds()), CGRectGetMidY(rootView->bounds())));
    declineAlert_ = second;
}

void JQPrivacyCheck::confirmDecline() {
    if (auto app = UIApplication::sharedApplication()) app->terminateWithExitCode(0);
}

void JQPrivacyCheck::showAgainAfterDecline() {
    if (agreementAlert_) {
        agreementAlert_->setHidden(false);
        agreementAlert_->setAlpha(1);
    }
    if (declineAlert_) {
        declineAlert_->removeFromSuperview();
        declineAlert_.reset();
    }
}

void JQPrivacyCheck::agree() {
    const long version = privacyModel_ ? privacyModel_->version : 0;
    if (privacyWindow_) {
        privacyWindow_->setHidden(true);
        privacyWindow_.reset();
    }
    agreementAlert_.reset();
    declineAlert_.reset();
    infoLabel_.reset();
    // The agreement window had become key, so key status goes back to the app's window.
    if (auto window = appWindow()) window->makeKeyAndVisible();

    auto defaults = NSUserDefaults::standardUserDefaults();
    // Stored before the block and the notification, so that code run by either already finds the
    // new version.
    defaults->setInteger(version, kPrivacyCloudyAgreementAlertAgreed);
    defaults->synchronize();
    if (agreedBlock_) {
        // A copy, so the running block stays alive if it calls check, which replaces the member.
        auto block = agreedBlock_;
        block();
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(kPrivacyCloudyAgreementAlertDidAgreed);
}

void JQPrivacyCheck::handleTapOnLabel(UIGestureRecognizer& tap) {
    if (!privacyModel_ || !infoLabel_) return;
    const CGPoint location = tap.locationInView(infoLabel_.get());
    size_t offset = 0;
    for (const auto& segment : privacyModel_->textVO) {
        // Counted with NSStringLength rather than the byte size, since a Chinese character takes
        // several bytes. After segments of 5 and 3 characters, the third starts at 8.
        const size_t length = NSStringLength(segment.value);
        if (segment.schemeUrl) {
            if (JQDidTapAttributedTextInLabel(*infoLabel_, location, NSMakeRange(offset, length))) {
                const std::string title = removeAll(removeAll(segment.value, "《"), "》");
                privacyClicked(*segment.schemeUrl, title);
                return;
            }
        }
        // Segments without a link are not hit-tested, but their length still counts towards the
        // offset of those that follow.
        offset += length;
    }
}

void JQPrivacyCheck::privacyClicked(const std::string& link, const std::string& title) {
    if (QVNetConfig::currentNetworkType() == "NotReachable") {
        if (auto key = UIApplication::keyWindow()) showToastWithText(key, "网络异常，请检查后重试");
        return;
    }
    // The window lies above the app's screens and would cover the pushed page. Only hidden here:
    // nothing is stored, so a later check without a model shows the agreement again.
    if (privacyWindow_) privacyWindow_->setHidden(true);
    JQRouter::instance()->pushViewControllerByUrl("zuderezado://webview", {{"url", link}, {"title", title}});
}

void JQPrivacyCheck::resetForTesting() {
    if (privacyWindow_) privacyWindow_->setHidden(true);
    privacyWindow_.reset();
    privacyModel_.reset();
    infoLabel_.reset();
    agreedBlock_ = nullptr;
    agreementAlert_.reset();
    declineAlert_.reset();
}
