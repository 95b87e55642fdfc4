/*
 * Builds small tag labels and fonts from the shared JQFConfig, styles text by character class, and
 * shortens text to a label's line count. Styling sets the label's plain font first and then gives
 * attributes only to the UTF-16 units that pass a test. Shortening relies on linesOf, which lays
 * the text out without a line limit and returns pieces that join back to the whole, so the kept
 * lines can be glued together with "..." at the end. The label's font, frame width and
 * numberOfLines must therefore be set before either truncating function runs.
 */
#include "JQFoundation/UILabel+JQUtil.h"

#include "UIKit/CALayer.h"
#include "JQFoundation/JQFConfig.h"
#include "Graphics/KVTextLayout.h"
#include "Graphics/NSAttributedString.h"

namespace {

// Gives every code unit that passes the test its own one-unit run of the
// attributes.
template <class Test>
NSMutableAttributedString styledPerUnit(const std::string& text, const NSAttributes& special, Test test) {
    // Ranges count UTF-16 units, not the bytes of the std::string, so the test runs over the
    // UTF-16 form. With a digit test, "a12" gets the runs {1, 1} and {2, 1}.
    NSMutableAttributedString result(text);
    const std::u16string& units = result.utf16String();
    for (size_t i = 0; i < units.size(); ++i) {
        if (test(units[i])) result.addAttributes(special, NSRange{i, 1});
    }
    return result;
}

// The text of each line of `text` laid out in `font` at `width` (height
// practically unbounded, lines unlimited). A line stands for everything from
// its first character to the next line's first one, so the white space and
// line breaks it ends with stay with it and the lines join to the text.
std::vector<std::string> linesOf(const std::string& text, const UIFont& font, CGFloat width) {
    std::vector<std::string> result;
    if (text.empty()) return result;
    NSAttributes attributes;
    attributes.font = font;
    const NSAttributedString styled(text, attributes);
    KVTextLayoutOptions options;
    options.size = CGSizeMake(width, 100000);
    options.numberOfLines = 0;
    const KVTextLayout layout(styled, options);
    const auto& lines = layout.lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        const size_t start = lines[i].range.location;
        // Running to the next line's start keeps characters that a layout range may leave out: "ab
        // cd" with lines starting at 0 and 3 gives "ab " and "cd".
        const size_t end = i + 1 < lines.size() ? lines[i + 1].range.location : styled.length();
        // An empty piece is skipped, and end - start can't wrap around below zero.
        if (end <= start) continue;
        result.push_back(styled.attributedSubstringFromRange(NSRange{start, end - start}).string());
    }
    return result;
}

std::string joined(const std::vector<std::string>& lines, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i];
    return text;
}

// The line without its last three UTF-16 units (a surrogate pair cut in
// half loses its other half too, so no broken character is left).
std::string withoutLastThreeUnits(const std::string& line) {
    // The text must have at least three units, or the unsigned subtraction wraps;
    // setDefaultDescLineBreak checks this first. Of 10 units 7 stay, or 6 when the seventh is the
    // first half of a surrogate pair.
    const NSAttributedString styled(line);
    size_t keep = styled.length() - 3;
    const std::u16string& units = styled.utf16String();
    if (keep > 0 && units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
    return styled.attributedSubstringFromRange(NSRange{0, keep}).string();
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
    // Half of the 15-point height that jqc_sizeToFit sets, so the ends are half circles. The same
    // holds for 7 and 14 in the small label.
    label->layer()->setCornerRadius(7.5);
    label->setTag(15);
    return label;
}

std::shared_ptr<UILabel> UILabel_jqc_smallPinkTagLabel() {
    auto label = UILabel_jqc_pinkLabel();
    label->layer()->setCornerRadius(7);
    // jqc_sizeToFit recognises the small label by this tag, so the two values must change
    // together.
    label->setTag(14);
    return label;
}

// Fitting comes first because it resets the width, so repeated calls don't add up the padding. A
// text fitted to 30 points ends up 42 x 14 with tag 14, otherwise 46 x 15.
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
    // Units outside the range get no attributes and depend on the label font set above. That
    // includes Chinese punctuation such as U+3002 and ideographs stored as surrogate pairs.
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

// With a cardWidthScale of 1.2, size 10 gives a 12-point font.
UIFont UIFont_jqFontWithScaledSize(CGFloat size, UIFontWeight weight) {
    return UIFont::systemFontOfSizeWeight(size * JQFConfig::sharedInstance().cardWidthScale(), weight);
}

UIFont UIFont_fontWithSizeFontType(CGFloat size, int fontType) {
    if (fontType == 2) return UIFont::boldSystemFontOfSize(size);
    return UIFont::systemFontOfSizeWeight(size, fontType == 1 ? UIFontWeightRegular : UIFontWeightLight);
}

std::vector<std::string> getSeparatedLinesArray(const UILabel& label) {
    return linesOf(label.text(), label.font(), label.frame().size.width);
}

void setLineBreakByTruncatingLastLineWithWidth(UILabel& label, CGFloat width) {
    const size_t allowed = label.numberOfLines();
    if (label.frame().size.width < width || allowed < 1) return;
    const std::vector<std::string> lines = getSeparatedLinesArray(label);
    if (lines.size() < allowed) {
        label.setText(label.text());
        return;
    }
    const std::vector<std::string> cut = linesOf(lines[allowed - 1], label.font(), width);
    label.setText(joined(lines, allowed - 1) + (cut.empty() ? std::string() : cut.front()) + "...");
}

void setDefaultDescLineBreak(UILabel& label) {
    const size_t allowed = label.numberOfLines();
    if (label.frame().size.width == 0 || allowed < 1) return;
    const std::vector<std::string> lines = getSeparatedLinesArray(label);
    // A text that fills exactly the allowed lines is shown whole already.
    if (lines.size() <= allowed) return;
    std::string last = lines[allowed - 1];
    // Three units make way for the three dots: "abcdef" becomes "abc...". A line of three units or
    // fewer stays whole and still gets the dots.
    if (NSAttributedString(last).length() > 3) last = withoutLastThreeUnits(last);
    label.setText(joined(lines, allowed - 1) + last + "...");
}

UIFont UIFont_jq_monospacedDigitSystemFontOfSize(CGFloat size) {
    return UIFont::systemFontOfSizeWeight(size, UIFontWeightLight);
}
