/*
 * Draws a cart line's count and turns taps on it into delegate calls. The subviews are made by
 * whichever comes first, a setter of the type or number or a layout pass, because the tap blocks
 * need shared_from_this, which a constructor cannot use. Those setters store their value before
 * building, so the build can draw it. The view type is checked at tap time, and a tap leaves the
 * stored number as it is.
 */
#include "QVCart/QVCartQuantityEditorView.h"

#include <limits>

#include "Foundation/NSString.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "QVCart/QVCartImages.h"
#include "QVCart/QVCartQuantityEditorAlertController.h"
#include "QVCart/QVCartUpdateCountRequest.h"
#include "QVShare/Classes/Window/QVWindowManager.h"

OBJC_REGISTER(QVCartQuantityEditorView);

namespace {
constexpr CGFloat kTapAreaWidth = 30;
const char* backgroundOf(int64_t type) {
    switch (type) {
        case 1: return "cart_quantity_editor_no_plus_or_minus_bg";
        case 2: return "cart_quantity_editor_plus_bg";
        case 3: return "cart_quantity_editor_minus_bg";
        case 4: return "cart_quantity_editor_plus_and_minus_bg";
        default: return "cart_quantity_editor_none_bg";
    }
}
}  // namespace

QVCartQuantityEditorView::QVCartQuantityEditorView() {
    setFrame(CGRectMake(0, 0, viewWidth(), viewHeight()));
}

void QVCartQuantityEditorView::build() {
    if (built_) return;
    // Set before the two setters at the end of this method run: they call build while the flag is
    // false, and that would recurse without end.
    built_ = true;
    bgView_ = std::make_shared<UIImageView>();
    bgView_->setUserInteractionEnabled(true);
    addSubview(bgView_);
    minusView_ = std::make_shared<UIView>();
    minusView_->setAccessibilityLabel("减少数量");
    numLabel_ = std::make_shared<UILabel>();
    numLabel_->setTextAlignment(NSTextAlignmentCenter);
    numLabel_->setUserInteractionEnabled(true);
    numLabel_->setAccessibilityLabel("修改数量");
    plusView_ = std::make_shared<UIView>();
    plusView_->setAccessibilityLabel("增加数量");
    for (const auto& v : {minusView_, std::static_pointer_cast<UIView>(numLabel_), plusView_}) bgView_->addSubview(v);
    std::weak_ptr<QVCartQuantityEditorView> weak = std::static_pointer_cast<QVCartQuantityEditorView>(shared_from_this());
    addTapActionWithBlock(minusView_, [weak](UIGestureRecognizer&) { if (auto s = weak.lock()) s->minusViewTapped(); });
    addTapActionWithBlock(plusView_, [weak](UIGestureRecognizer&) { if (auto s = weak.lock()) s->plusViewTapped(); });
    addTapActionWithBlock(numLabel_, [weak](UIGestureRecognizer&) { if (auto s = weak.lock()) s->numLabelTapped(); });
    setViewType(viewType_);
    setNumber(number_);
}

void QVCartQuantityEditorView::layoutSubviews() {
    // A view laid out before either setter has run has no subviews yet, and the frames below need
    // them.
    build();
    UIView::layoutSubviews();
    const CGRect b = bounds();
    bgView_->setFrame(b);
    minusView_->setFrame(CGRectMake(0, 0, kTapAreaWidth, b.size.height));
    plusView_->setFrame(CGRectMake(b.size.width - kTapAreaWidth, 0, kTapAreaWidth, b.size.height));
    // At the default width of 88 the count gets 88 - 2 * 30 = 28 points, from x 30 to 58.
    numLabel_->setFrame(CGRectMake(kTapAreaWidth, 0, b.size.width - 2 * kTapAreaWidth, b.size.height));
}

void QVCartQuantityEditorView::setViewType(int64_t type) {
    viewType_ = type;
    // The build ends by calling this method again with the type stored above, and that second call
    // does the drawing.
    if (!built_) return build();
    bgView_->setImage(QVCartImageNamed(backgroundOf(type)));
    const bool valid = type >= 1 && type <= 4;
    setStyleCode(numLabel_, valid ? "12_black_regular" : "12_gray1_regular");
    numLabel_->setText(NSStringFormat("%lld", static_cast<long long>(number_)));
}

void QVCartQuantityEditorView::setNumber(int64_t number) {
    number_ = number;
    if (!built_) return build();
    numLabel_->setText(NSStringFormat("%lld", static_cast<long long>(number)));
}

void QVCartQuantityEditorView::report(int64_t number, int64_t id, int64_t operation) {
    if (auto delegate = delegate_.lock()) delegate->didEditorNumber(number, id, operation);
}

void QVCartQuantityEditorView::plusViewTapped() {
    if (viewType_ != 2 && viewType_ != 4) return;
    if (number_ == std::numeric_limits<int64_t>::max()) return;
    // number_ is not advanced here, so two taps before the answer ask for the same count: with 3
    // shown, both report 4.
    report(number_ + 1, cartItemId_, QVCartCountPlus);
}

void QVCartQuantityEditorView::minusViewTapped() {
    if (viewType_ != 3 && viewType_ != 4) return;
    // Taking one from the minimum would overflow a signed integer.
    if (number_ == std::numeric_limits<int64_t>::min()) return;
    report(number_ - 1, cartItemId_, QVCartCountMinus);
}

void QVCartQuantityEditorView::numLabelTapped() {
    if (viewType_ < 1 || viewType_ > 4) return;
    auto controller = QVCartQuantityEditorAlertController::initWithNumber(number_);
    // The line is the one tapped now, whatever this control shows later.
    const int64_t id = cartItemId_;
    std::weak_ptr<QVCartQuantityEditorView> weak = std::static_pointer_cast<QVCartQuantityEditorView>(shared_from_this());
    controller->confirmBlock = [weak, id](int32_t number) {
        // The control may be gone when the panel is confirmed; then nothing is reported, but the
        // window is still released.
        if (auto self = weak.lock()) self->report(number, id, QVCartCountTyped);
        QVWindowManager::sharedInstance()->releaseWindow();
    };
    controller->cancelBlock = [] { QVWindowManager::sharedInstance()->releaseWindow(); };
    QVWindowManager::sharedInstance()->configToShowAlertWindow(controller);
}
