/*
 * Builds the views of the pay result page once and then switches them between three states. The
 * constructor creates the subviews and enters the paying state. setResult looks up icon, title,
 * failure text and button for a state, stores the state and asks for layout. layoutSubviews then
 * stacks the views from the top down, and reads the stored state to place the button.
 */
#include "QVOrder/QVPayResultView.h"

#include <algorithm>

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"

OBJC_REGISTER(QVPayResultView);

namespace {

std::optional<UIColor> palette(const std::string& code) { return JQStyleSpec::colorWithColorCode(code); }

std::shared_ptr<UIImage> orderImage(const std::string& name) { return UIImage_jq_imageNamed(name, "QVOrder"); }

constexpr const char* kFailureText = "小岫很抱歉，您的支付遇到问题，\n请重新支付。";

}  // namespace

QVPayResultView::QVPayResultView(CGRect frame) : UIView(frame) {
    auto* style = JQStyleConfiguration::sharedInstance().get();
    setBackgroundColor(palette(style->background1()));

    topBackground_ = std::make_shared<UIImageView>(orderImage("qv_order_top_bg"));
    addSubview(topBackground_);

    card_ = std::make_shared<UIView>();
    card_->setBackgroundColor(palette(style->white()));
    card_->layer()->setCornerRadius(12);
    // Only the two top corners are rounded; the card runs down to the view's bottom edge.
    card_->layer()->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    addSubview(card_);

    icon_ = std::make_shared<UIButton>();
    icon_->setBackgroundColor(palette(style->black()));
    // Half of the 90 side set in layoutSubviews, which makes the button a circle; change both
    // together.
    icon_->layer()->setCornerRadius(45);
    icon_->setClipsToBounds(true);
    // Leaves 90 - 28 - 28 = 34 by 90 - 29 - 29 = 32 for the picture inside the circle.
    icon_->setImageEdgeInsets(UIEdgeInsetsMake(29, 28, 29, 28));
    icon_->setImage(orderImage("qv_order_res_error"), UIControlStateNormal);
    addSubview(icon_);

    status_ = std::make_shared<UILabel>();
    setStyleCode(status_, "24_black_bold");
    status_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(status_);

    content_ = std::make_shared<UILabel>();
    setStyleCode(content_, "15_black_bold");
    content_->setTextAlignment(NSTextAlignmentCenter);
    content_->setNumberOfLines(2);
    addSubview(content_);

    button_ = std::make_shared<UIButton>();
    button_->setTitle("查看订单", UIControlStateNormal);
    setStyleCode(button_, "16_white_bold");
    button_->setBackgroundColor(palette(style->red()));
    button_->layer()->setCornerRadius(4);
    button_->setClipsToBounds(true);
    button_->setHidden(true);
    addSubview(button_);

    // Replaces the icon and button title set above with those of the paying state, so a new view
    // is consistent before anyone calls setResult.
    setResult(kPaying);
}

void QVPayResultView::setResult(long result) {
    struct State {
        const char* icon;
        const char* title;
        bool contentShown;
        const char* button;  // nullptr: hidden
    };
    State state;
    switch (result) {
        case kPaid: state = {"qv_order_res_suc", "支付成功", false, "查看订单"}; break;
        case kFailed: state = {"qv_order_res_error", "支付失败", true, "去支付"}; break;
        case kPaying: state = {"qv_order_res_loading", "支付中", false, nullptr}; break;
        // An unknown state returns before anything is written, so the previous state stays whole
        // on screen and in result().
        default: return;
    }
    result_ = result;
    icon_->setImage(orderImage(state.icon), UIControlStateNormal);
    status_->setText(state.title);
    content_->setHidden(!state.contentShown);
    // The text is emptied as well as hidden, because layoutSubviews measures this label in each
    // state.
    content_->setText(state.contentShown ? kFailureText : "");
    button_->setHidden(state.button == nullptr);
    // A hidden button keeps its old title; each state that shows the button brings its own.
    if (state.button) button_->setTitle(state.button, UIControlStateNormal);
    setNeedsLayout();
}

void QVPayResultView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    topBackground_->setFrame(CGRectMake(0, 0, b.size.width, 261));
    // The card starts at 183 and covers the lower 78 of the 261 high picture. The max keeps its
    // height from going negative in a view lower than 183, such as one with an empty frame.
    const CGRect card = CGRectMake(0, 183, b.size.width, std::max<CGFloat>(0, b.size.height - 183));
    card_->setFrame(card);
    // Centred on the card's top edge: 183 - 45 = 138 down to 228. The title then starts at 228 +
    // 32 = 260 and ends at 285.
    icon_->setFrame(CGRectMake(CGRectGetMidX(card) - 45, card.origin.y - 45, 90, 90));
    status_->setFrame(CGRectMake(10, CGRectGetMaxY(icon_->frame()) + 32, card.size.width - 20, 25));
    // The failure text may take one or two lines, so its height is measured for the current width.
    const CGSize contentSize = content_->sizeThatFits(CGSizeMake(card.size.width - 20, 1000));
    content_->setFrame(CGRectMake(10, CGRectGetMaxY(status_->frame()) + 16, card.size.width - 20, contentSize.height));
    // Only the failed state leaves room for the text. Otherwise the button starts at 285 + 50 =
    // 335; with a failure text 36 high it starts at 301 + 36 + 64 = 401.
    const CGFloat buttonTop = result_ == kFailed ? CGRectGetMaxY(content_->frame()) + 64 : CGRectGetMaxY(status_->frame()) + 50;
    button_->setFrame(CGRectMake(CGRectGetMidX(card) - 135, buttonTop, 270, 48));
}
