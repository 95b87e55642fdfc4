/*
 * Builds the quantity panel once and keeps one number in step with its text field, its stepper
 * picture and its minus area. Creation stores the number first and then builds, and building ends
 * by drawing that number. Plus and minus change the number and rewrite the text, while typing
 * changes the number and leaves the text alone; both routes end by refreshing the stepper state.
 * Cancel and confirm go to a weakly held delegate, and the panel does not close itself.
 */
#include "QVCart/QVCartQuantityEditorAlertView.h"

#include <limits>

#include "Foundation/NSString.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "QVCart/QVCartImages.h"
#include "JQFoundation/JQJSONField.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVCartQuantityEditorAlertView);

namespace {
constexpr CGFloat kStepperWidth = 159, kStepperHeight = 32, kStepWidth = 47;
// A colour code that yields no colour falls back to clear, so the part is drawn transparent.
UIColor palette(const std::string& code) { return JQStyleSpec::colorWithColorCode(code).value_or(UIColor::clearColor()); }
}  // namespace

CGFloat QVCartQuantityEditorAlertView::viewWidth() { return UIScreen::mainScreen()->bounds().size.width - 60; }

// The view must already belong to a shared_ptr when build runs, because build calls
// shared_from_this; the work could not be done in the constructor. The number is stored first,
// since build ends with showNumber.
std::shared_ptr<QVCartQuantityEditorAlertView> QVCartQuantityEditorAlertView::initWithNumber(int64_t number) {
    auto view = std::make_shared<QVCartQuantityEditorAlertView>();
    view->number_ = number;
    view->build();
    return view;
}

void QVCartQuantityEditorAlertView::build() {
    const auto* style = JQStyleConfiguration::sharedInstance().get();
    const CGFloat width = viewWidth(), height = viewHeight();
    setFrame(CGRectMake(0, 0, width, height));
    setBackgroundColor(palette(style->white()));
    layer()->setCornerRadius(8);
    setClipsToBounds(true);

    titleLabel_ = std::make_shared<UILabel>();
    setStyleCodeText(titleLabel_, "16_black_regular", "修改数量");
    titleLabel_->sizeToFit();
    // Centring uses the measured width, so sizeToFit has to come first.
    titleLabel_->setFrame(CGRectMake((width - titleLabel_->frame().size.width) / 2, 24, titleLabel_->frame().size.width,
                                     titleLabel_->frame().size.height));
    addSubview(titleLabel_);

    bgImageView_ = std::make_shared<UIImageView>();
    // UIKit image views ignore touches by default, and the three areas placed inside this one
    // would then get none either.
    bgImageView_->setUserInteractionEnabled(true);
    bgImageView_->setFrame(CGRectMake((width - kStepperWidth) / 2, 72, kStepperWidth, kStepperHeight));
    addSubview(bgImageView_);
    minusView_ = std::make_shared<UIView>();
    minusView_->setFrame(CGRectMake(0, 0, kStepWidth, kStepperHeight));
    minusView_->setAccessibilityLabel("减少");
    plusView_ = std::make_shared<UIView>();
    plusView_->setFrame(CGRectMake(kStepperWidth - kStepWidth, 0, kStepWidth, kStepperHeight));
    plusView_->setAccessibilityLabel("增加");
    textField_ = std::make_shared<UITextField>();
    // The field takes what the two step areas leave: 159 - 2 * 47 = 65 points, from x 47 to 112.
    textField_->setFrame(CGRectMake(kStepWidth, 0, kStepperWidth - 2 * kStepWidth, kStepperHeight));
    textField_->setKeyboardType(UIKeyboardType::NumberPad);
    textField_->setTextAlignment(NSTextAlignmentCenter);
    textField_->setAccessibilityLabel("购买数量");
    for (const std::shared_ptr<UIView>& v : {minusView_, std::static_pointer_cast<UIView>(textField_), plusView_})
        bgImageView_->addSubview(v);

    horizontalLineView_ = std::make_shared<UIView>();
    horizontalLineView_->setBackgroundColor(palette(style->background2()));
    // The line sits right on top of the 52-point button row: with a height of 196 it spans 143.5
    // to 144.
    horizontalLineView_->setFrame(CGRectMake(0, height - 52 - 0.5, width, 0.5));
    verticalLineView_ = std::make_shared<UIView>();
    verticalLineView_->setBackgroundColor(palette(style->background2()));
    verticalLineView_->setFrame(CGRectMake((width - 0.5) / 2, height - 52, 0.5, 52));
    addSubview(horizontalLineView_);
    addSubview(verticalLineView_);

    cancelBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    cancelBtn_->setTitle("取消", UIControlStateNormal);
    setStyleCode(cancelBtn_, "16_black_bold");
    cancelBtn_->setTitleColor(palette(style->black()), UIControlStateNormal);
    cancelBtn_->setFrame(CGRectMake(0, height - 52, (width - 0.5) / 2, 52));
    confirmBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    confirmBtn_->setTitle("确定", UIControlStateNormal);
    setStyleCode(confirmBtn_, "16_red_bold");
    confirmBtn_->setTitleColor(palette(style->red()), UIControlStateNormal);
    // The half-point line parts the buttons. On a 375-point screen the panel is 315 wide: cancel
    // ends at 157.25, the line ends at 157.75 and confirm starts there.
    confirmBtn_->setFrame(CGRectMake((width + 0.5) / 2, height - 52, (width - 0.5) / 2, 52));
    addSubview(cancelBtn_);
    addSubview(confirmBtn_);

    // The view owns the controls and the controls own these blocks, so a strong capture would form
    // a cycle and the view would never be freed.
    std::weak_ptr<QVCartQuantityEditorAlertView> weak =
        std::static_pointer_cast<QVCartQuantityEditorAlertView>(shared_from_this());
    addTapActionWithBlock(minusView_, [weak](UIGestureRecognizer&) { if (auto s = weak.lock()) s->minusViewTapped(); });
    addTapActionWithBlock(plusView_, [weak](UIGestureRecognizer&) { if (auto s = weak.lock()) s->plusViewTapped(); });
    textField_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->textFieldChanged(); },
                                         UIControlEventEditingChanged);
    cancelBtn_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->clickCancelBtn(); },
                                          UIControlEventTouchUpInside);
    confirmBtn_->addActionForControlEvents([weak](UIControl&) { if (auto s = weak.lock()) s->clickConfirmBtn(); },
                                           UIControlEventTouchUpInside);
    showNumber();
}

void QVCartQuantityEditorAlertView::showNumber() {
    textField_->setText(NSStringFormat("%lld", static_cast<long long>(number_)));
    applyStepperState();
}

// Runs after each change of the number. At 0 or below it picks the picture without a minus and
// stops touches on the minus area; the plus area is left alone.
void QVCartQuantityEditorAlertView::applyStepperState() {
    const bool canMinus = number_ > 0;
    bgImageView_->setImage(QVCartImageNamed(canMinus ? "cart_quantity_editor_alert_plus_minus"
                                                     : "cart_quantity_editor_alert_plus"));
    minusView_->setUserInteractionEnabled(canMinus);
}

void QVCartQuantityEditorAlertView::setNumber(int64_t number) {
    number_ = number;
    // A view made without initWithNumber has no field, so then the number is just stored.
    if (textField_) showNumber();
}

void QVCartQuantityEditorAlertView::textFieldChanged() {
    // The text stays as typed; the number is its integer value (saturating,
    // so a long run of digits never wraps).
    number_ = jqfield::integerOfText(textField_->text());
    // showNumber is not used here because it would rewrite the text during typing. With "007" the
    // number is 7 and the text stays; a plus tap then writes 8.
    applyStepperState();
}

void QVCartQuantityEditorAlertView::plusViewTapped() {
    // Typed digits can saturate at this maximum, and adding one to it would overflow a signed
    // integer.
    if (number_ == std::numeric_limits<int64_t>::max()) return;
    number_ += 1;
    showNumber();
}

void QVCartQuantityEditorAlertView::minusViewTapped() {
    // Holds for direct calls too, not just for taps. From 1 the number goes to 0, and showNumber
    // then turns the minus area off.
    if (number_ <= 0) return;
    number_ -= 1;
    showNumber();
}

void QVCartQuantityEditorAlertView::clickCancelBtn() {
    // The delegate is held weakly: once it is gone, the tap has no effect.
    if (auto d = delegate_.lock()) d->didClickCancelBtn();
}

void QVCartQuantityEditorAlertView::clickConfirmBtn() {
    if (auto d = delegate_.lock()) d->didClickConfirmBtn(number_);
}
