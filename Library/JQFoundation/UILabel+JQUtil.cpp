#include "UILabel+JQUtil.h"

#include "CALayer.h"
#include "JQFConfig.h"
#include "NSAttributedString.h"

namespace {

// Gives every code unit that passes the test its own one-unit run of the
// attributes.
template <class Test>
NSMutableAttributedString styledPerUnit(const std::string& text, const NSAttributes& special, Test test) {
    NSMutableAttributedString result(text);
    const std::u16string& units = result.utf16String();
    for (size_t i = 0; i < units.size(); ++i) {
        if (test(units[i])) result.addAttributes(special, NSRange{i, 1});
    }
    return result;
}

}  // namespace

std::shared_ptr<UILabel> UILabel_jqc_pinkLabel() {
    const JQFConfig& config = JQFConfig::sharedInstance();
    auto label = std::make_shared<UILabel>();
    label->setBackgroundColor(config.brand_10());
    label->setFont(config.regular_10());
    label->setTextColor(config.red());
    label->setClipsToBounds(true);
    label->setTextAlignment(NSTextAlignmentCenter);
    return label;
}

std::shared_ptr<UILabel> UILabel_jqc_pinkTagLabel() {
    auto label = UILabel_jqc_pinkLabel();
    label->layer()->setCornerRadius(7.5);
    label->setTag(15);
    return label;
}

std::shared_ptr<UILabel> UILabel_jqc_smallPinkTagLabel() {
    auto label = UILabel_jqc_pinkLabel();
    label->layer()->setCornerRadius(7);
    label->setTag(14);
    return label;
}

void jqc_sizeToFit(UILabel& label) {
    label.sizeToFit();
    CGRect frame = label.frame();
    const bool small = label.tag() == 14;
    frame.size.width += small ? 12 : 16;
    frame.size.height = small ? 14 : 15;
    label.setFrame(frame);
}

void setTextWithChineseFontOthersFont(UILabel& label, const std::string& text, const std::optional<UIFont>& chineseFont,
                                      const std::optional<UIFont>& othersFont) {
    if (text.empty() || !chineseFont || !othersFont) return;
    label.setFont(*othersFont);
    NSAttributes special;
    special.font = *chineseFont;
    label.setAttributedText(
        styledPerUnit(text, special, [](char16_t unit) { return unit >= 0x4E00 && unit <= 0x9FFF; }));
}

void setTextWithNumberFontWithNumberColorOthersFontOthersColor(UILabel& label, const std::string& text,
                                                               const std::optional<UIFont>& numberFont,
                                                               const std::optional<UIColor>& numberColor,
                                                               const std::optional<UIFont>& othersFont,
                                                               const std::optional<UIColor>& othersColor) {
    if (text.empty() || !numberFont || !numberColor || !othersFont || !othersColor) return;
    label.setFont(*othersFont);
    label.setTextColor(*othersColor);
    NSAttributes special;
    special.font = *numberFont;
    special.foregroundColor = *numberColor;
    label.setAttributedText(styledPerUnit(text, special, [](char16_t unit) { return unit >= u'0' && unit <= u'9'; }));
}

UIFont UIFont_jqFontWithScaledSize(CGFloat size, UIFontWeight weight) {
    return UIFont::systemFontOfSizeWeight(size * JQFConfig::sharedInstance().cardWidthScale(), weight);
}

UIFont UIFont_fontWithSizeFontType(CGFloat size, int fontType) {
    if (fontType == 2) return UIFont::boldSystemFontOfSize(size);
    return UIFont::systemFontOfSizeWeight(size, fontType == 1 ? UIFontWeightRegular : UIFontWeightLight);
}
