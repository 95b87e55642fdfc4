/*
 * Adds the designed line height and baseline offset to a label's text, working from the label's
 * own font size instead of a style code. UILabel_getJqAttribute maps the size back to its design
 * size and fetches the row from JQStyleSpec::lineMetrics; the label functions pass it the label's
 * font, alignment and line break mode. Setters put the plain content in first and overlay the
 * metrics afterwards, so a size without a row still shows its text.
 */
#include "JQStyle/UILabel+JQUI.h"

#include <cmath>

#include "JQDeviceKit/JQDeviceKit.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIScreen.h"

namespace {

// The factor fonts were grown by on this device, as the widget library
// decides it: the device kit's iPad class, else 3x phones whose status bar
// is at most 20 points high.
CGFloat fontFactor() {
    // This has to agree with the factor the font was grown by. A 14-point design drawn at 14.7
    // divides back to 14 with 1.05; with 1.0 it would round to 15 and pick a row of height 22
    // instead of 20.
    if (JQDeviceKit::sharedManager()->is_ipad()) return 1.1;
    if (UIScreen::mainScreen()->scale() > 2 && JQStatusBarHeight() <= 20) return 1.05;
    return 1.0;
}

}  // namespace

std::optional<NSAttributes> UILabel_getJqAttribute(bool readMode, CGFloat fontSize, NSTextAlignment alignment,
                                                   NSLineBreakMode lineBreakMode) {
    const float design = static_cast<float>(fontSize) / static_cast<float>(fontFactor());
    const auto row = JQStyleSpec::lineMetrics(std::lround(design), readMode);
    if (!row) return std::nullopt;
    NSParagraphStyle paragraph;
    paragraph.minimumLineHeight = row->height;
    paragraph.alignment = alignment;
    paragraph.lineBreakMode = lineBreakMode;
    NSAttributes attributes;
    attributes.paragraphStyle = paragraph;
    // Passing through float rounds the offset to single precision, as JQStyleSpec::getAttributes
    // does, so both builders store the same number for a row.
    attributes.baselineOffset = static_cast<CGFloat>(static_cast<float>(row->baseline));
    return attributes;
}

std::optional<NSMutableAttributedString> UILabel_getJqAttributeString(const std::optional<std::string>& text,
                                                                      bool readMode, CGFloat fontSize,
                                                                      NSTextAlignment alignment,
                                                                      NSLineBreakMode lineBreakMode) {
    if (!text) return std::nullopt;
    const auto attributes = UILabel_getJqAttribute(readMode, fontSize, alignment, lineBreakMode);
    if (!attributes) return std::nullopt;
    NSMutableAttributedString result(*text);
    result.addAttributes(*attributes, NSRange{0, result.length()});
    return result;
}

std::optional<NSAttributes> getJqAttribute(const UILabel& label, bool readMode) {
    return UILabel_getJqAttribute(readMode, label.font().pointSize(), label.textAlignment(), label.lineBreakMode());
}

void setJqTextReadMode(UILabel& label, const std::optional<std::string>& text, bool readMode) {
    // Missing text clears the label here before the early return.
    label.setText(text.value_or(std::string()));
    if (!text) return;
    // Read from the label as it is now. Nothing repeats this when the font, alignment or line
    // break mode changes later, so set those before the text.
    const auto attributes = getJqAttribute(label, readMode);
    if (!attributes) return;
    NSMutableAttributedString styled(label.text());
    styled.addAttributes(*attributes, NSRange{0, styled.length()});
    label.setAttributedText(styled);
}

void setJqText(UILabel& label, const std::optional<std::string>& text) { setJqTextReadMode(label, text, false); }

void setJqAttributedTextReadMode(UILabel& label, const std::optional<NSAttributedString>& text, bool readMode) {
    label.setAttributedText(text);
    if (!text) return;
    const auto attributes = getJqAttribute(label, readMode);
    if (!attributes) return;
    // Built from the caller's text, so its fonts and colours stay; a paragraph style or baseline
    // offset it already had is replaced.
    NSMutableAttributedString styled(*text);
    styled.addAttributes(*attributes, NSRange{0, styled.length()});
    label.setAttributedText(styled);
}

void setJqAttributedText(UILabel& label, const std::optional<NSAttributedString>& text) {
    setJqAttributedTextReadMode(label, text, false);
}

std::string jqText(const UILabel& label) { return label.text(); }

std::optional<NSAttributedString> jqAttributedText(const UILabel& label) { return label.attributedText(); }
