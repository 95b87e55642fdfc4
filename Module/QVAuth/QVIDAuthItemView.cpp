/*
 * Keeps a caption, a value label and a text field in one row and shows either the label or the
 * field. Both are created once and laid out in the same column, so setViewType only switches
 * visibility and can be called at any time after create.
 */
#include "QVAuth/QVIDAuthItemView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQStyle/UILabel+StyleSpec.h"

OBJC_REGISTER(QVIDAuthItemView);

namespace {

constexpr CGFloat kValueLeft = 90;

// Labels, field and placeholder take their font here, so typed and displayed values look alike;
// the system font steps in if the style code yields none.
UIFont rowFont() {
    if (auto font = JQStyleSpec::fontWithFontCode("16_medium")) return *font;
    return UIFont::systemFontOfSizeWeight(16, UIFontWeightMedium);
}

std::shared_ptr<UILabel> makeLabel() {
    auto label = std::make_shared<UILabel>();
    label->setFont(rowFont());
    label->setTextColor(JQStylePaletteColor(JQStyleConfiguration::sharedInstance()->black()));
    label->setTextAlignment(NSTextAlignmentLeft);
    return label;
}

}  // namespace

std::shared_ptr<QVIDAuthItemView> QVIDAuthItemView::create() {
    auto row = std::make_shared<QVIDAuthItemView>();
    row->leftLabel_ = makeLabel();
    row->rightLabel_ = makeLabel();
    row->inputField_ = std::make_shared<UITextField>();
    row->inputField_->setFont(rowFont());
    row->addSubview(row->leftLabel_);
    row->addSubview(row->rightLabel_);
    row->addSubview(row->inputField_);
    row->setViewType(kInputRow);
    return row;
}

// The text is not carried over between field and label; the caller must set the one that becomes
// visible. A value other than the two constants hides both.
void QVIDAuthItemView::setViewType(int64_t viewType) {
    viewType_ = viewType;
    inputField_->setHidden(viewType != kInputRow);
    rightLabel_->setHidden(viewType != kDisplayRow);
}

void QVIDAuthItemView::setPlaceholder(const std::string& placeholder) {
    NSAttributes attributes;
    attributes.font = rowFont();
    attributes.foregroundColor = UIColor::colorWithRed(0, 0, 0, 0.5);
    inputField_->setAttributedPlaceholder(NSAttributedString(placeholder, attributes));
}

void QVIDAuthItemView::changeStyleCode(const std::string& styleCode) {
    setStyleCode(leftLabel_, styleCode);
    setStyleCode(rightLabel_, styleCode);
}

void QVIDAuthItemView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    const CGSize caption = leftLabel_->sizeThatFits(CGSizeMake(b.size.width, b.size.height));
    leftLabel_->setFrame(CGRectMake(0, (b.size.height - caption.height) / 2, caption.width, caption.height));
    // The value column starts at 90: a row 335 wide leaves 245, and one narrower than 90 gives
    // zero, not a negative width.
    const CGFloat valueWidth = std::max<CGFloat>(0, b.size.width - kValueLeft);
    const CGSize value = rightLabel_->sizeThatFits(CGSizeMake(valueWidth, b.size.height));
    rightLabel_->setFrame(CGRectMake(kValueLeft, (b.size.height - value.height) / 2, valueWidth, value.height));
    inputField_->setFrame(CGRectMake(kValueLeft, 0, valueWidth, b.size.height));
}
