/*
 * Builds all subviews once in the constructor and afterwards only changes texts and hidden flags.
 * The three setters for the strip, the bar and the pay button request a new layout pass, because
 * layoutSubviews derives the frames from those flags. It works from the bottom up: the bar first,
 * the strip on top of it, then the table in the space that is left. Hiding one of these three
 * views directly, past its setter, would leave the old frames until the next layout.
 */
#include "QVOrder/Detail/QVOrderDetailView.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "QVOrder/Models/QVOrderCardSupport.h"

OBJC_REGISTER(QVOrderDetailView);

namespace {

using C = JQStyleConfiguration;

// Makes either a red button with white text or a white one with red text and a red border. It
// starts hidden, so no button shows before the screen has applied an order's state.
std::shared_ptr<UIButton> barButton(const std::string& title, bool filled, CGFloat radius) {
    auto button = std::make_shared<UIButton>();
    button->setTitle(title, UIControlStateNormal);
    button->setTitle(title, UIControlStateSelected);
    setStyleCode(button, filled ? "14_white_regular" : "14_red_regular");
    // Set after the style code, so the palette colour is the one that stays for the normal state.
    button->setTitleColor(QVOrderPalette(filled ? &C::white : &C::red), UIControlStateNormal);
    button->setBackgroundColor(QVOrderPalette(filled ? &C::red : &C::white));
    button->layer()->setCornerRadius(radius);
    button->setClipsToBounds(true);
    if (!filled) {
        button->layer()->setBorderWidth(1);
        button->layer()->setBorderColor(QVOrderPalette(&C::red).CGColor());
    }
    button->setHidden(true);
    return button;
}

}  // namespace

QVOrderDetailView::QVOrderDetailView(CGRect frame) : UIView(frame) {
    setBackgroundColor(QVOrderPalette(&C::background1));
    table_ = std::make_shared<UITableView>(CGRectZero, UITableViewStyle::Grouped);
    table_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table_->setBackgroundColor(QVOrderPalette(&C::background1));
    // The order of the addSubview calls is the stacking order: the empty view covers the table,
    // and the strip and the bar lie above both.
    addSubview(table_);
    empty_ = std::make_shared<QVOrderEmptyView>();
    addSubview(empty_);
    empty_->showErrorView("请返回重试", QVOrderEmptyView::noNetworkImage());
    // Hidden as the last step, so the view starts out of sight with its text and picture already
    // set.
    empty_->setHidden(true);
    strip_ = std::make_shared<UIView>();
    strip_->setBackgroundColor(QVOrderPalette(&C::white));
    addSubview(strip_);
    time_ = std::make_shared<UILabel>();
    setStyleCode(time_, "12_black_bold");
    time_->setTextAlignment(NSTextAlignmentRight);
    strip_->addSubview(time_);
    bar_ = std::make_shared<UIView>();
    bar_->setBackgroundColor(QVOrderPalette(&C::white));
    addSubview(bar_);
    pay_ = barButton("付款", true, 4);
    cancel_ = barButton("取消", false, 4);
    progress_ = barButton("查看取消进度", false, 0);
    price_ = std::make_shared<UILabel>();
    setStyleCode(price_, "12_black_bold");
    // A braced list needs one element type, hence the casts of the label and the buttons to
    // UIView.
    for (const auto& v : {std::static_pointer_cast<UIView>(price_), std::static_pointer_cast<UIView>(pay_),
                          std::static_pointer_cast<UIView>(cancel_), std::static_pointer_cast<UIView>(progress_)})
        bar_->addSubview(v);
    setPayTimeViewHidden(true);
}

void QVOrderDetailView::setPayTimeViewHidden(bool hidden) {
    strip_->setHidden(hidden);
    setNeedsLayout();
}

// The strip is a sibling of the bar, not a child, so this does not hide it; it has its own setter.
void QVOrderDetailView::setPayViewHidden(bool hidden) {
    bar_->setHidden(hidden);
    setNeedsLayout();
}

void QVOrderDetailView::setPayBtnHidden(bool hidden) {
    pay_->setHidden(hidden);
    setNeedsLayout();
}

// Splits the text at the prefix. "合计：88" becomes "合计：" in the small font and "88" in the large
// one; text without the prefix is set wholly in the large font.
void QVOrderDetailView::qvPayPriceAttributedText(const std::string& text) {
    static const std::string prefix = "合计：";
    NSMutableAttributedString s;
    NSAttributes head;
    head.font = UIFont::boldSystemFontOfSize(12);
    head.foregroundColor = price_->textColor();
    NSAttributes amount = head;
    amount.font = UIFont::boldSystemFontOfSize(18);
    if (text.rfind(prefix, 0) == 0) {
        s.appendAttributedString(NSAttributedString(prefix, head));
        // The prefix alone, as for an order without price information, leaves no amount to append.
        // Cutting by bytes is correct here because the cut falls right after the complete prefix.
        if (text.size() > prefix.size()) s.appendAttributedString(NSAttributedString(text.substr(prefix.size()), amount));
    } else {
        s.appendAttributedString(NSAttributedString(text, amount));
    }
    price_->setAttributedText(NSAttributedString(s));
}

void QVOrderDetailView::updateTimeText(const std::string& time) {
    const std::string sentence = "请在 " + time + " 内完成支付";
    NSAttributes all;
    all.font = UIFont::boldSystemFontOfSize(12);
    all.foregroundColor = QVOrderPalette(&C::black);
    NSMutableAttributedString s(NSAttributedString(sentence, all));
    NSAttributes red;
    red.foregroundColor = QVOrderPalette(&C::red);
    // The range counts string units, not UTF-8 bytes: "请在 " takes 7 bytes but has length 3, so for
    // "00:14:59" the red range is {3, 8}. Only the colour is added; the bold font set before
    // stays.
    s.addAttributes(red, NSRange{NSStringLength("请在 "), NSStringLength(time)});
    time_->setAttributedText(NSAttributedString(s));
}

// With a width of 375 the pay button starts at 375 - 10 - 82 = 283 and the cancel button at 283 -
// 8 - 82 = 193. With the pay button hidden its width is 0, it starts at 365, and the cancel button
// moves right to 275.
void QVOrderDetailView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat barHeight = 59 + JQSafeAreaBottomHeight();
    bar_->setFrame(CGRectMake(0, b.size.height - barHeight, b.size.width, barHeight));
    const CGFloat stripHeight = strip_->isHidden() ? 0 : 36;
    strip_->setFrame(CGRectMake(0, bar_->frame().origin.y - stripHeight, b.size.width, stripHeight));
    // The lower limit of 0 avoids a negative width while the view is narrower than the margins,
    // for example with an empty frame.
    time_->setFrame(CGRectMake(15, 0, std::max<CGFloat>(0, b.size.width - 30), stripHeight));
    const CGFloat payWidth = pay_->isHidden() ? 0 : 82;
    pay_->setFrame(CGRectMake(b.size.width - 10 - payWidth, 12, payWidth, 36));
    cancel_->setFrame(CGRectMake(pay_->frame().origin.x - 8 - 82, 12, 82, 36));
    progress_->setFrame(CGRectMake(b.size.width - 10 - 148, 12, 148, 36));
    price_->setFrame(CGRectMake(10, 12, std::max<CGFloat>(0, pay_->frame().origin.x - 10 - 10), 36));
    // A hidden strip has height 0 and its top equals the bar's top, so the second case needs no
    // extra check for it.
    if (bar_->isHidden()) table_->setFrame(b);
    else table_->setFrame(CGRectMake(0, 0, b.size.width, strip_->frame().origin.y));
    // Has to follow the table's frame, which it copies.
    empty_->setFrame(table_->frame());
}
