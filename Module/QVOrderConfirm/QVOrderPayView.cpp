/*
 * Builds the checkout page once from fixed subviews and afterwards only moves, hides or restyles
 * them. The constructor leaves both buttons and the error page hidden; the setters store a flag or
 * a height and force a layout pass, and layoutSubviews turns that shared state into frames. Frames
 * are chained, many being computed from a neighbour already placed, so the order of the setFrame
 * calls matters. The price text stands apart: it is styled by character range and asks for no
 * layout.
 */
#include "QVOrderConfirm/QVOrderPayView.h"

#include "Graphics/NSMutableAttributedString.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UIButton+StyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"

OBJC_REGISTER(QVOrderPayView);

namespace {

// Takes a pointer to a member of JQStyleConfiguration, so callers name a palette entry and never a
// colour value.
UIColor palette(JQStylePaletteEntry entry) { return JQStylePaletteColor(entry); }

std::shared_ptr<UILabel> styledLabel(const char* code, const std::string& text = "") {
    auto label = std::make_shared<UILabel>();
    setStyleCode(label, code);
    label->setText(text);
    return label;
}

}  // namespace

QVOrderPayView::QVOrderPayView(CGRect frame) : UIView(frame) {
    setBackgroundColor(palette(&JQStyleConfiguration::background1));
    qvTitleL_ = styledLabel("20_black_bold");
    qvPayV_ = std::make_shared<UIView>();
    qvPayV_->setBackgroundColor(palette(&JQStyleConfiguration::white));

    qvOnLineBtn_ = std::make_shared<UIButton>();
    qvOnLineBtn_->setTitle("线上支付", UIControlStateNormal);
    qvOnLineBtn_->setTitle("线上支付", UIControlStateSelected);
    setStyleCode(qvOnLineBtn_, "14_white_regular");
    qvOnLineBtn_->setBackgroundColor(palette(&JQStyleConfiguration::red));
    // Half of the 36 point height given in layoutSubviews, which makes the ends round; change the
    // two together.
    qvOnLineBtn_->layer()->setCornerRadius(18);
    qvOnLineBtn_->setClipsToBounds(true);
    qvOnLineBtn_->setHidden(true);

    qvOffLineBtn_ = std::make_shared<UIButton>();
    qvOffLineBtn_->setTitle("到店付款", UIControlStateNormal);
    qvOffLineBtn_->setTitle("到店付款", UIControlStateSelected);
    setStyleCode(qvOffLineBtn_, "14_red_regular");
    qvOffLineBtn_->setTitleColor(palette(&JQStyleConfiguration::red), UIControlStateNormal);
    qvOffLineBtn_->setBackgroundColor(palette(&JQStyleConfiguration::white));
    qvOffLineBtn_->layer()->setCornerRadius(18);
    qvOffLineBtn_->layer()->setBorderWidth(1);
    qvOffLineBtn_->layer()->setBorderColor(palette(&JQStyleConfiguration::red).CGColor());
    qvOffLineBtn_->setClipsToBounds(true);
    // No method of this class shows this button, yet layoutSubviews keeps its slot free beside the
    // price.
    qvOffLineBtn_->setHidden(true);

    qvPayPriceL_ = styledLabel("12_black_bold");
    qvPayV_->addSubview(qvOnLineBtn_);
    qvPayV_->addSubview(qvOffLineBtn_);
    qvPayV_->addSubview(qvPayPriceL_);

    qvPayTimeV_ = std::make_shared<UIView>();
    qvPayTimeV_->setBackgroundColor(palette(&JQStyleConfiguration::white));
    // At strip height 0 the 16 point dot would sit at y = -8 and still draw, so the strip has to
    // clip.
    qvPayTimeV_->setClipsToBounds(true);
    qvPayTimeBehindL_ = styledLabel("12_black_bold", "前选择支付方式");
    qvPayTimeBehindL_->setTextAlignment(NSTextAlignmentCenter);
    qvPayTimeDotL_ = styledLabel("12_white_bold", "0");
    qvPayTimeDotL_->setTextAlignment(NSTextAlignmentCenter);
    qvPayTimeDotL_->setBackgroundColor(palette(&JQStyleConfiguration::red));
    qvPayTimeDotL_->layer()->setCornerRadius(8);
    qvPayTimeDotL_->setClipsToBounds(true);
    qvPayTimeL_ = styledLabel("12_red_bold");
    qvPayTimeFrontL_ = styledLabel("12_black_bold", "请在");
    qvPayTimeFrontL_->setTextAlignment(NSTextAlignmentCenter);
    for (const auto& l : {qvPayTimeBehindL_, qvPayTimeDotL_, qvPayTimeL_, qvPayTimeFrontL_}) qvPayTimeV_->addSubview(l);

    qvTableView_ = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Grouped);
    qvTableView_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    qvTableView_->setBackgroundColor(palette(&JQStyleConfiguration::background1));

    qvEmptyV_ = std::make_shared<QVOrderEmptyView>();
    qvEmptyV_->setBackgroundColor(palette(&JQStyleConfiguration::background1));
    qvEmptyV_->showErrorView("请返回重试", QVOrderEmptyView::noNetworkImage());
    qvEmptyV_->setHidden(true);

    // Later subviews lie on top. The empty view comes last so that it covers the table and, in the
    // error state, the title and pay bar as well.
    addSubview(qvTitleL_);
    addSubview(qvPayV_);
    addSubview(qvPayTimeV_);
    addSubview(qvTableView_);
    addSubview(qvEmptyV_);
    setNeedsLayout();
}

// Gives the strip 36 points or none. The height counts as well as the hidden flags, because the
// table ends where the strip begins and showError can unhide the strip.
void QVOrderPayView::showTimeLimited(bool limited) {
    for (const auto& v : {std::static_pointer_cast<UIView>(qvPayTimeV_), std::static_pointer_cast<UIView>(qvPayTimeFrontL_),
                          std::static_pointer_cast<UIView>(qvPayTimeDotL_), std::static_pointer_cast<UIView>(qvPayTimeBehindL_)})
        v->setHidden(!limited);
    payTimeHeight_ = limited ? 36 : 0;
    setNeedsLayout();
    layoutIfNeeded();
}

// Leaving the error state unhides the strip whatever showTimeLimited last asked for; a strip that
// was turned off stays out of sight through its zero height.
void QVOrderPayView::showError(bool error) {
    error_ = error;
    qvEmptyV_->setHidden(!error);
    qvPayTimeV_->setHidden(error);
    setNeedsLayout();
    layoutIfNeeded();
}

// The flag is stored besides hiding the button because layoutSubviews gives the button no width
// while it is off, which lets the offline slot move right.
void QVOrderPayView::isShowOnLinePay(bool show) {
    onLineShown_ = show;
    qvOnLineBtn_->setHidden(!show);
    setNeedsLayout();
    layoutIfNeeded();
}

// The pointer form of any_cast yields null for another type, so even a string literal held in the
// any is ignored and the old price stays. An empty string is accepted and clears the label.
void QVOrderPayView::qvPayPriceAttributedText(const std::any& value) {
    const auto* text = std::any_cast<std::string>(&value);
    if (!text) return;
    NSMutableAttributedString styled{NSAttributedString(*text)};
    const std::string marker = "合计：";
    // The result is a UTF-8 byte offset and the marker takes nine bytes, so neither can serve as
    // an attribute position.
    const auto at = text->find(marker);
    if (at != std::string::npos) {
        // Ranges are counted in UTF-16 units: the marker is three characters.
        const size_t start = NSAttributedString(text->substr(0, at)).length();
        const size_t markerLength = NSAttributedString(marker).length();
        NSAttributes bold12;
        bold12.font = UIFont::boldSystemFontOfSize(12);
        styled.addAttributes(bold12, NSMakeRange(start, markerLength));
        NSAttributes bold14;
        bold14.font = UIFont::boldSystemFontOfSize(14);
        if (styled.length() > markerLength) styled.addAttributes(bold14, NSMakeRange(markerLength, styled.length() - markerLength));
        NSAttributes color;
        color.foregroundColor = palette(&JQStyleConfiguration::black);
        styled.addAttributes(color, NSMakeRange(0, styled.length()));
    } else {
        // Text without the marker, such as the 应付金额 line sent by QVOrderPayViewController, is red
        // and bold throughout.
        NSAttributes all;
        all.font = UIFont::boldSystemFontOfSize(14);
        all.foregroundColor = palette(&JQStyleConfiguration::red);
        styled.addAttributes(all, NSMakeRange(0, styled.length()));
    }
    qvPayPriceL_->setAttributedText(styled);
}

void QVOrderPayView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGFloat w = b.size.width, h = b.size.height;
    qvTitleL_->setFrame(CGRectMake(40, JQStatusBarHeight(), w - 80, 44));
    const CGFloat barHeight = JQSafeAreaBottomHeight() + 59;
    qvPayV_->setFrame(CGRectMake(0, h - barHeight, w, barHeight));
    // At width 375 the shown button runs from 267 to 360, the offline slot starts at 159 and the
    // price gets 159 - 25 = 134 points. When off, the button collapses at the right edge, the
    // offline slot starts at 267 and the price gets 242.
    const CGFloat onLineWidth = onLineShown_ ? 93 : 0;
    const CGFloat onLineRight = onLineShown_ ? w - 15 : w;
    qvOnLineBtn_->setFrame(CGRectMake(onLineRight - onLineWidth, 12, onLineWidth, 36));
    qvOffLineBtn_->setFrame(CGRectMake(qvOnLineBtn_->frame().origin.x - 15 - 93, 12, 93, 36));
    qvPayPriceL_->setFrame(CGRectMake(15, 12, std::max<CGFloat>(0, qvOffLineBtn_->frame().origin.x - 10 - 15), 36));

    qvPayTimeV_->setFrame(CGRectMake(0, qvPayV_->frame().origin.y - payTimeHeight_, w, payTimeHeight_));
    const CGFloat stripH = payTimeHeight_;
    // The strip is filled from the right edge leftwards, each label placed against the one before
    // it. With a height of 36 the dot's top is (36 - 16) / 2 = 10.
    const CGSize behind = qvPayTimeBehindL_->sizeThatFits(CGSizeMake(w, stripH));
    qvPayTimeBehindL_->setFrame(CGRectMake(w - 15 - behind.width, 0, behind.width, stripH));
    qvPayTimeDotL_->setFrame(CGRectMake(qvPayTimeBehindL_->frame().origin.x - 3 - 16, (stripH - 16) / 2, 16, 16));
    qvPayTimeL_->setFrame(CGRectMake(qvPayTimeDotL_->frame().origin.x - 2 - 60, 0, 60, stripH));
    const CGSize front = qvPayTimeFrontL_->sizeThatFits(CGSizeMake(w, stripH));
    qvPayTimeFrontL_->setFrame(CGRectMake(qvPayTimeL_->frame().origin.x - 3 - front.width, 0, front.width, stripH));

    // Without an error the table fills the gap between title and strip, and reaches the pay bar
    // when the strip has no height. The lower limit of 0 avoids a negative height in a very small
    // view.
    if (error_) {
        qvTableView_->setFrame(b);
    } else {
        const CGFloat top = CGRectGetMaxY(qvTitleL_->frame());
        qvTableView_->setFrame(CGRectMake(0, top, w, std::max<CGFloat>(0, qvPayTimeV_->frame().origin.y - top)));
    }
    qvEmptyV_->setFrame(qvTableView_->frame());
}
