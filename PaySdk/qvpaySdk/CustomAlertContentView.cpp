/*
 * Lays out an alert card in one of two forms and answers taps on its buttons. Both constructors
 * fill buttons_ with titles and actions and buttonViews_ with the controls in the same order, so
 * an index found in one is valid in the other. Targets are attached once the card enters a
 * superview; a tap then reaches botBtnClick, which hides the enclosing ZKAlertView before it runs
 * the matching action.
 */
#include "qvpaySdk/CustomAlertContentView.h"

#include <algorithm>

#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "qvpaySdk/ZKAlertView.h"

OBJC_REGISTER(CustomAlertContentView, [](objc::Class* cls) {
    // The name here has to match the one didMoveToSuperview passes to addTarget.
    cls->addMethod("botBtnClick:", &CustomAlertContentView::botBtnClick);
});

// The card saying WeChat is missing: the message over the top 72 points, a
// grey area whose top line shows above the single white "确定" button.
CustomAlertContentView::CustomAlertContentView(CGRect frame) : UIView(frame), buttons_{{"确定", nullptr}} {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setCornerRadius(8);
    setClipsToBounds(true);
    const CGFloat w = frame.size.width;
    const CGFloat h = frame.size.height;
    messageLabel_ = std::make_shared<UILabel>(CGRectMake(0, h - 124, w, 72));
    messageLabel_->setTextAlignment(NSTextAlignmentCenter);
    messageLabel_->setText("未安装微信或微信版本过低");
    messageLabel_->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
    messageLabel_->setFont(UIFont::systemFontOfSize(16));
    addSubview(messageLabel_);
    // In a card 124 points high this view starts at 74 and would end at 126; clipping cuts the
    // last 2 points. The button inside starts at y 1 and ends at the card's edge (74 + 1 + 49 =
    // 124), which leaves one grey point visible as the line.
    auto divider = std::make_shared<UIView>(CGRectMake(0, h - 50, w - 2, 52));
    divider->setBackgroundColor(UIColor::colorWithRed(216 / 255.0, 216 / 255.0, 216 / 255.0, 1));
    addSubview(divider);
    auto button = std::make_shared<UIButton>(CGRectMake(0, 1, w - 1, 49));
    button->setBackgroundColor(UIColor::whiteColor());
    button->setTag(11);
    button->setTitle("确定", UIControlStateNormal);
    button->setTitleColor(UIColor::colorWithRed(207 / 255.0, 45 / 255.0, 38 / 255.0, 1), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(16));
    divider->addSubview(button);
    buttonViews_.push_back(button);
}

CustomAlertContentView::CustomAlertContentView(CGRect frame, std::string title, std::string message,
                                               std::vector<Button> buttons)
    : UIView(frame), buttons_(std::move(buttons)) {
    // buttons_ is already filled by the initializer list, and build depends on that for the titles
    // and the button count.
    build(title, message);
}

void CustomAlertContentView::build(const std::string& title, const std::string& message) {
    setBackgroundColor(UIColor::whiteColor());
    layer()->setCornerRadius(10);
    setClipsToBounds(true);
    const CGFloat w = frame().size.width;
    const CGFloat h = frame().size.height;
    const CGFloat buttonHeight = 44;
    CGFloat top = 0;
    if (!title.empty()) {
        auto titleLabel = std::make_shared<UILabel>(CGRectMake(0, 12, w, 22));
        titleLabel->setTextAlignment(NSTextAlignmentCenter);
        titleLabel->setFont(UIFont::boldSystemFontOfSize(16));
        titleLabel->setText(title);
        addSubview(titleLabel);
        // The title ends at 12 + 22 = 34, where the message begins; without a title the message
        // starts at 0.
        top = 34;
    }
    // The message takes what title and buttons leave: in a card 160 points high with a title, 160
    // - 44 - 34 = 82 points.
    messageLabel_ = std::make_shared<UILabel>(CGRectMake(16, top, w - 32, h - buttonHeight - top));
    messageLabel_->setTextAlignment(NSTextAlignmentCenter);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setFont(UIFont::systemFontOfSize(15));
    messageLabel_->setTextColor(UIColor::colorWithRed(51 / 255.0, 51 / 255.0, 51 / 255.0, 1));
    messageLabel_->setText(message);
    addSubview(messageLabel_);

    auto divider = std::make_shared<UIView>(CGRectMake(0, h - buttonHeight - 0.5, w, 0.5));
    divider->setBackgroundColor(UIColor::colorWithRed(216 / 255.0, 216 / 255.0, 216 / 255.0, 1));
    addSubview(divider);
    // Buttons share the width equally: two in a 300-point card get 150 each, at x 0 and 150. The
    // empty case avoids dividing by zero.
    const CGFloat buttonWidth = buttons_.empty() ? w : w / static_cast<CGFloat>(buttons_.size());
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto button = std::make_shared<UIButton>(
            CGRectMake(buttonWidth * static_cast<CGFloat>(i), h - buttonHeight, buttonWidth, buttonHeight));
        button->setTitle(buttons_[i].title, UIControlStateNormal);
        button->setTitleColor(UIColor::colorWithRed(207 / 255.0, 45 / 255.0, 38 / 255.0, 1), UIControlStateNormal);
        button->setTag(static_cast<long>(i));
        addSubview(button);
        buttonViews_.push_back(button);
    }
}

// The buttons' target is the card itself, known by reference only once it
// is owned: when it is put into the alert.
void CustomAlertContentView::didMoveToSuperview() {
    // Leaving a superview also leads here, with superview() null. The flag keeps a later move from
    // adding the target a second time, which could run an action twice.
    if (targetsAdded_ || !superview()) return;
    targetsAdded_ = true;
    for (const auto& button : buttonViews_) button->addTarget(shared_from_this(), "botBtnClick:", UIControlEventTouchUpInside);
}

void CustomAlertContentView::botBtnClick(const id& sender) {
    auto button = std::dynamic_pointer_cast<UIButton>(sender);
    // The alert is searched for up the whole chain, so the card may sit at any depth inside it.
    // Outside an alert nothing is hidden, but the action still runs.
    for (auto view = superview(); view; view = view->superview()) {
        if (auto alert = std::dynamic_pointer_cast<ZKAlertView>(view)) {
            alert->hide();
            break;
        }
    }
    if (!button) return;
    const auto it = std::find(buttonViews_.begin(), buttonViews_.end(), button);
    const auto index = static_cast<size_t>(it - buttonViews_.begin());
    // An unknown button gives an index equal to buttonViews_.size(), which the range check
    // rejects. A null action, as on the WeChat card, means the button only closes the alert.
    if (index < buttons_.size() && buttons_[index].action) buttons_[index].action();
}
