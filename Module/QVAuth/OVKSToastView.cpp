/*
 * Shows two kinds of feedback. The notice is a label placed on the last window that fades and
 * removes itself through a chain of animations, with no object of this class involved. The timeout
 * card is a view laid over a controller's view: either of its buttons takes it down and then
 * reports to the delegate, which is held weakly.
 */
#include "QVAuth/OVKSToastView.h"

#include "Dispatch/Dispatch.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "UIKit/CAGradientLayer.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(OVKSToastView);

namespace {

// Scales a length from a 375 x 667 design to the screen, widths and heights separately:
// designW(280) on a 414-point-wide screen is 309.1.
CGFloat designW(CGFloat n) { return n * UIScreen::mainScreen()->bounds().size.width / 375.0; }
CGFloat designH(CGFloat n) { return n * UIScreen::mainScreen()->bounds().size.height / 667.0; }

}  // namespace

void OVKSToastView::showNotice(const std::string& text) {
    const auto windows = UIApplication::windows();
    // Without a window there is nowhere to show the notice, and it is dropped.
    if (windows.empty()) return;
    const auto& window = windows.back();
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(UIColor_colorWithHexAlphaColor("000000"));
    label->setFont(UIFont::systemFontOfSize(13));
    label->setTextColor(UIColor::whiteColor());
    label->setNumberOfLines(1);
    label->setTextAlignment(NSTextAlignmentCenter);
    // Half the height of 44, so the ends are round on a 375-point-wide screen.
    label->layer()->setCornerRadius(22);
    label->setClipsToBounds(true);
    window->addSubview(label);
    label->setText(text);
    const CGRect b = window->bounds();
    const CGSize size = CGSizeMake(designW(191), designW(44));
    // Centred across and 100 points below the middle: in a 375 x 667 window the label sits at x =
    // 92, y = 411.5.
    label->setFrame(CGRectMake(CGRectGetMidX(b) - size.width / 2, CGRectGetMidY(b) + 100 - size.height / 2, size.width,
                               size.height));
    label->setAlpha(0);
    // Each step starts when the one before has ended: 0.5 s fade in, 2 s wait, 0.5 s fade out,
    // then removal, about three seconds in all. The blocks hold the label, so it outlives this
    // call without being stored.
    UIView::animateWithDuration(0.5, [label] { label->setAlpha(1); }, [label](bool) {
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(2.0 * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [label] {
                           UIView::animateWithDuration(0.5, [label] { label->setAlpha(0); },
                                                       [label](bool) { label->removeFromSuperview(); });
                       });
    });
}

std::shared_ptr<OVKSToastView> OVKSToastView::showDetectTimeout(const std::shared_ptr<UIViewController>& controller) {
    if (!controller) return nullptr;
    auto card = create();
    // A controller that is not a toast delegate gives null here; the buttons then just remove the
    // card.
    card->setDelegate(std::dynamic_pointer_cast<OVKSToastViewDelegate>(controller));
    const auto& host = controller->view();
    host->addSubview(card);
    const CGRect b = host->bounds();
    const CGSize size = CGSizeMake(designW(280), designH(204));
    // Set after create(), which is why setupViews cannot rely on the card's bounds.
    card->setFrame(CGRectMake(CGRectGetMidX(b) - size.width / 2, CGRectGetMidY(b) - size.height / 2, size.width,
                              size.height));
    return card;
}

std::shared_ptr<OVKSToastView> OVKSToastView::create() {
    auto card = std::make_shared<OVKSToastView>();
    // Run after make_shared because setupViews needs a shared pointer to the card for its weak
    // callbacks.
    card->setupViews();
    return card;
}

void OVKSToastView::setupViews() {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setCornerRadius(designW(16));
    setClipsToBounds(true);
    // The card has no frame yet, so its children are placed against the design width that
    // showDetectTimeout later applies. Change both together.
    const CGFloat width = designW(280);

    auto title = std::make_shared<UILabel>();
    title->setText("拍摄超时");
    title->setTextAlignment(NSTextAlignmentCenter);
    title->setFont(UIFont::systemFontOfSizeWeight(20, UIFontWeightSemibold));
    title->setTextColor(UIColor_colorWithHexAlphaColor("333333"));
    // First of a column where each frame starts from the one above. On a 667-point-high screen the
    // title ends at 60, the subtitle spans 84 to 106 and the button 138 to 178, in a card 204
    // high.
    title->setFrame(CGRectMake(width / 2 - 100, designH(32), 200, 28));
    addSubview(title);

    auto subtitle = std::make_shared<UILabel>();
    subtitle->setText("请重试");
    subtitle->setTextAlignment(NSTextAlignmentCenter);
    subtitle->setFont(UIFont::systemFontOfSize(16));
    subtitle->setTextColor(UIColor_colorWithHexAlphaColor("666666"));
    subtitle->setFrame(CGRectMake(width / 2 - 40, CGRectGetMaxY(title->frame()) + designH(24), 80, 22));
    addSubview(subtitle);

    // The card owns the buttons and they own their callbacks, so a strong pointer there would keep
    // the card alive for good.
    std::weak_ptr<OVKSToastView> weakSelf = self_as<OVKSToastView>();
    backButton_ = std::make_shared<UIButton>();
    backButton_->setTitle("返回", UIControlStateNormal);
    backButton_->setTitle("返回", UIControlStateHighlighted);
    backButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    backButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    backButton_->titleLabel()->setFont(UIFont::systemFontOfSizeWeight(15, UIFontWeightRegular));
    backButton_->layer()->setCornerRadius(designH(20));
    backButton_->setClipsToBounds(true);
    backButton_->setFrame(CGRectMake(width / 2 - designW(110), CGRectGetMaxY(subtitle->frame()) + designH(32), designW(220),
                                     designH(40)));
    auto gradient = CAGradientLayer::layer();
    // A layer added by hand does not follow the button's size, so it repeats the button's width
    // and height.
    gradient->setFrame(CGRectMake(0, 0, designW(220), designH(40)));
    gradient->colors = {UIColor_colorWithHexAlphaColor("5F83FE").CGColor(), UIColor_colorWithHexAlphaColor("324DFF").CGColor()};
    // Equal y values make the colours run straight from left to right.
    gradient->startPoint = CGPointMake(0, 0.5);
    gradient->endPoint = CGPointMake(1, 0.5);
    // Index 0 puts the gradient beneath the title; the button's clipping rounds its corners.
    backButton_->layer()->insertSublayer(gradient, 0);
    backButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->backButtonDidTapped();
        },
        UIControlEventTouchUpInside);
    addSubview(backButton_);

    closeButton_ = std::make_shared<UIButton>();
    closeButton_->setImage(UIImage_jq_imageNamed("close", "QVAuth"), UIControlStateNormal);
    closeButton_->setAccessibilityLabel("关闭");
    closeButton_->setFrame(CGRectMake(width - designH(10) - designW(24), designH(10), designW(24), designW(24)));
    closeButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->closeButtonDidTapped();
        },
        UIControlEventTouchUpInside);
    addSubview(closeButton_);
}

void OVKSToastView::backButtonDidTapped() {
    // Removal may drop the last other owner of the card; this pointer keeps it alive until the
    // delegate has been called.
    auto keep = self_as<OVKSToastView>();
    // Taken down first, so the card is already gone when the delegate leaves the screen or starts
    // something new.
    diaposeView();
    if (auto d = delegate_.lock()) d->backAndCloseButtonDidTapped();
}

// Both buttons end the same way, and the delegate is not told which one was used.
void OVKSToastView::closeButtonDidTapped() { backButtonDidTapped(); }

// Detaches the card without telling the delegate, so it also suits a caller that just wants the
// card gone.
void OVKSToastView::diaposeView() { removeFromSuperview(); }
