/*
 * Builds the destination panel, animates it in and out, and reports one choice. viewDidLoad places
 * the buttons just below the screen and, 0.1 second later, playAnimate springs them up. A touch on
 * any button enters closeAct, which sends them back down, fades the panel and then runs closeBlock
 * through callback. viewArray_ holds the destinations followed by the close button, and that order
 * sets the timing of the animations. closing_ is set by the first touch and blocks later touches
 * and a late entrance.
 */
#include "QVShare/Classes/Wechat/QVWechatShareViewController.h"

#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "JQFoundation/JQLayout.h"
#include "LWCommonUtility/LWBlurEffectView.h"
#include "QVShare/Classes/Wechat/QVShareItemButton.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVWechatShareViewController, [](objc::Class*) {});

namespace {

constexpr CGFloat kItemWidth = 67;
constexpr CGFloat kItemHeight = 82;
constexpr CGFloat kItemGap = 40;
constexpr CGFloat kCloseSide = 32;
constexpr double kSpringDuration = 0.5;

std::shared_ptr<NSBundle> shareBundle() {
    // The lookup runs once, and its result is kept even when it is null.
    static const std::shared_ptr<NSBundle> bundle = [] {
        auto path = NSBundle::mainBundle()->pathForResource("QVShare", "bundle");
        return path ? NSBundle::bundleWithPath(*path) : nullptr;
    }();
    return bundle;
}

std::shared_ptr<UIImage> shareImage(const std::string& name) {
    auto bundle = shareBundle();
    return bundle ? UIImage::imageNamed(name, bundle) : nullptr;
}

CGFloat windowInset(bool top) {
    const auto insets = JQKeyWindow()->safeAreaInsets();
    return top ? insets.top : insets.bottom;
}

}  // namespace

void QVWechatShareViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    const CGSize screen = UIScreen::mainScreen()->bounds().size;
    const CGFloat W = screen.width, H = screen.height;
    view()->setBackgroundColor(UIColor::clearColor());

    // The screen the panel covers, blurred and darkened.
    effectV_ = std::make_shared<LWBlurEffectView>(LWBlurEffectView::Style::Dark);
    effectV_->setFrame(view()->frame());
    view()->addSubview(effectV_);

    // The size check protects the division below. On a 375 by 812 screen with a bottom inset of
    // 34, a 300 by 400 picture becomes 225 by 300, with its bottom edge at 812 - 222 - 34 = 556
    // and its top at 256.
    if (shareImg && shareImg->size().width > 0 && shareImg->size().height > 0) {
        shareIV_ = std::make_shared<UIImageView>(shareImg);
        shareIV_->setAlpha(0);
        const CGFloat width = W - 150;
        const CGFloat height = width / shareImg->size().width * shareImg->size().height;
        const CGFloat bottom = H - 222 - windowInset(false);
        shareIV_->setFrame(CGRectMake((W - width) / 2, bottom - height, width, height));
        view()->addSubview(shareIV_);
    }

    const nlohmann::json items = nlohmann::json::array({
        {{"title", "微信好友"}, {"image", "qv_share_wechat"}, {"shareType", 1}},
        {{"title", "微信朋友圈"}, {"image", "qv_share_wechat_moments"}, {"shareType", 2}},
    });
    std::vector<std::shared_ptr<QVShareItemButton>> buttons;
    for (const auto& item : items) {
        auto image = shareImage(item["image"].get<std::string>());
        // A destination without a logo is left out. The row is centred from the buttons actually
        // made, so the remaining one still sits in the middle.
        if (!image) continue;
        auto button = std::make_shared<QVShareItemButton>();
        button->shareType = item["shareType"].get<long>();
        button->logoIV()->setImage(image);
        button->titleL()->setText(item["title"].is_string() ? item["title"].get<std::string>() : "");
        buttons.push_back(button);
    }
    const CGFloat n = static_cast<CGFloat>(buttons.size());
    // The free width is halved after taking off the buttons and the gaps between them. For two
    // buttons on 375 points that is (375 - 134 - 40) / 2 = 100.5, which puts the second at 207.5
    // and leaves 100.5 on its right.
    const CGFloat left = ((W - kItemWidth * n) - (kItemGap * n - kItemGap)) * 0.5;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->setFrame(CGRectMake(left + (kItemWidth + kItemGap) * i, H, kItemWidth, kItemHeight));
        view()->addSubview(buttons[i]);
        viewArray_.push_back(buttons[i]);
    }

    closeBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    closeBtn_->setImage(shareImage("qv_share_close"), UIControlStateNormal);
    closeBtn_->setAccessibilityLabel("关闭");
    closeBtn_->setFrame(CGRectMake((W - kCloseSide) / 2, H, kCloseSide, kCloseSide));
    view()->addSubview(closeBtn_);
    // Being in viewArray_ gives the close button the same touch action as the destinations.
    viewArray_.push_back(closeBtn_);

    // The controller owns the buttons and they own their actions, so a strong capture would form a
    // cycle and keep the panel alive.
    std::weak_ptr<QVWechatShareViewController> weakSelf = self_as<QVWechatShareViewController>();
    for (const auto& button : viewArray_) {
        button->addActionForControlEvents(
            [weakSelf](UIControl& sender) {
                if (auto self = weakSelf.lock())
                    self->closeAct(std::static_pointer_cast<UIControl>(sender.shared_from_this()));
            },
            UIControlEventTouchDown);
    }

    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(0.1 * NSEC_PER_SEC)), dispatch_get_main_queue(),
                   [weakSelf] {
                       if (auto self = weakSelf.lock()) self->playAnimate();
                   });
}

// Springs the target vertically with a damping of 0.5. toValue is the new centre, not the top
// edge, and the horizontal position stays as it was.
void QVWechatShareViewController::showAnimationWithViewBeginTimeToVauleVelocity(const std::shared_ptr<UIView>& target,
                                                                                double beginTime, CGFloat toValue,
                                                                                CGFloat velocity) {
    if (!target) return;
    UIView::animateWithDuration(kSpringDuration, beginTime, 0.5, velocity, 0, [target, toValue] {
        CGPoint center = target->center();
        center.y = toValue;
        target->setCenter(center);
    });
}

void QVWechatShareViewController::playAnimate() {
    // If closing began before the delayed call arrived, moving the buttons up now would undo
    // hideAnimate.
    if (closing_) return;
    const CGFloat H = UIScreen::mainScreen()->bounds().size.height;
    const CGFloat T = windowInset(true);
    if (auto preview = shareIV_) UIView::animateWithDuration(1.0, [preview] { preview->setAlpha(1); });
    for (size_t i = 0; i < viewArray_.size(); ++i) {
        // The starting velocity grows with the index: 0, about 2667 and about 5333. The cast keeps
        // i / 3 from being an integer division, which would give 0 for all three.
        showAnimationWithViewBeginTimeToVauleVelocity(viewArray_[i], 0, H - T - 130, static_cast<CGFloat>(i) / 3 * 8000);
    }
    // The loop has already moved the close button to the destinations' height, so this call must
    // come after it to set the final centre. With a height of 812 and a top inset of 44, the
    // destinations rest at 638 and the close button at 748.
    showAnimationWithViewBeginTimeToVauleVelocity(closeBtn_, 0, H - T - 20, 20000);
}

void QVWechatShareViewController::hideAnimate() {
    const CGFloat H = UIScreen::mainScreen()->bounds().size.height;
    for (size_t i = 0; i < viewArray_.size(); ++i) {
        // The buttons leave in a stagger of 0, 1/30 and 2/30 second. A centre at the screen's
        // bottom edge still leaves their upper half visible, and the fade in closeAct hides that.
        showAnimationWithViewBeginTimeToVauleVelocity(viewArray_[i], static_cast<double>(i % 3) / 30, H, -1000);
    }
    showAnimationWithViewBeginTimeToVauleVelocity(closeBtn_, 1.0 / 30, H, 20000);
}

void QVWechatShareViewController::closeAct(const std::shared_ptr<UIControl>& sender) {
    if (closing_) return;
    closing_ = true;
    hideAnimate();
    const auto item = std::dynamic_pointer_cast<QVShareItemButton>(sender);
    // The close button is a plain UIButton, so the cast gives null and the type is 0.
    const long type = item ? item->shareType : 0;
    std::weak_ptr<QVWechatShareViewController> weakSelf = self_as<QVWechatShareViewController>();
    // The fade takes 0.2 second against the springs' 0.5, so the choice is reported while the
    // buttons may still be moving.
    UIView::animateWithDuration(
        0.2,
        [weakSelf] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->effectV_->setAlpha(0);
            if (self->shareIV_) self->shareIV_->setAlpha(0);
            self->view()->setAlpha(0);
        },
        [weakSelf, type](bool) {
            if (auto self = weakSelf.lock()) self->callback(type);
        });
}

void QVWechatShareViewController::callback(long shareType) {
    // Moving the block out and clearing the member limits it to one run, and the local copy keeps
    // the closure alive while it releases the window that shows this panel.
    if (auto block = std::move(closeBlock)) {
        closeBlock = nullptr;
        block(shareType);
    }
}
