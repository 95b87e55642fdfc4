/*
 * Keeps a style code and a font name on each label and makes later text changes keep the style.
 * Setting a code first replaces the label class's "setText:" with specSetText, then styles the
 * label, then stores the code. From then on specSetText reads the stored code on a text change and
 * chooses between the platform's setter and attributed text. The label part of JQStyleSpec is here
 * as well: it picks a line-metrics row for the font's design size and builds the attributes from
 * it. Labels without a code keep the platform's behaviour.
 */
#include "JQStyle/UILabel+StyleSpec.h"

#include <cmath>

#include "JQFoundation/JQMacro.h"
#include "JQStyle/JQStyleSpec.h"
#include "LWHook/LWHook.h"
#include "JQFoundation/UIColor+JQHex.h"

namespace {

// Only the addresses of these two variables matter, as keys for the associated values; their
// contents are never read.
char styleCodeKey;
char fontNameKey;

std::string stringValue(const UILabel& label, const void* key) {
    const std::any value = label.associatedObject(key);
    // The pointer form of any_cast gives null for an empty or differently typed value instead of
    // throwing, so a label with nothing stored reads as "".
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    return {};
}

void storeString(UILabel& label, const void* key, const std::string& value) {
    if (value.empty()) {
        label.setAssociatedObject(key, std::any{});
    } else {
        label.setAssociatedObject(key, value);
    }
}

void platformSetText(UILabel& label, const std::string& text) {
    // After the exchange this selector holds the platform's own body. Sending "setText:" from here
    // would land in specSetText again and never end.
    objc::send<UILabelSetTextSig>(&label, "spec_setText:", text);
}

// The body that becomes every label's "setText:".
void specSetText(UILabel& label, const std::string& text) {
    const std::string family = fontName(label);
    const std::string code = styleCode(label);
    if (code.empty() || text.empty()) {
        platformSetText(label, text);
        return;
    }
    if (auto current = label.attributedText(); current && current->length() > 0) {
        // Keep the style already applied: the new characters take the
        // attributes of the old first character.
        NSMutableAttributedString replaced(*current);
        replaced.replaceCharactersInRangeWithString(NSRange{0, replaced.length()}, text);
        label.setAttributedText(replaced);
        return;
    }
    // Reached when the label has a code but no styled characters to copy from, for example after
    // its text was cleared, so the attributes are built from the code again.
    if (const auto attributes = JQStyleSpec::getAttributesWithCodeFontName(code, family)) {
        label.setAttributedText(NSAttributedString(text, *attributes));
        label.setLineBreakMode(NSLineBreakByTruncatingTail);
        return;
    }
    // No attributes, for instance "13_red_bold", whose size has no row: the style goes on as plain
    // colour and font.
    label.setTextColor(JQStyleSpec::colorWithCode(code));
    if (auto font = JQStyleSpec::fontWithCode(code)) label.setFont(*font);
    platformSetText(label, text);
}

}  // namespace

void UILabel_StyleSpecLoad() {
    // Main thread only, like all label work; the flag is set only once the
    // exchange has happened, so a call before the label class is set up
    // does not stop a later one.
    static bool installed = false;
    // Exchanging twice would capture specSetText as the platform body, and platformSetText would
    // then call back into it without end.
    if (installed) return;
    objc::Class* cls = UILabel::class_();
    const objc::IMP body = objc::IMP::of<UILabelSetTextSig>(
        [](NSObject* self, const std::string& text) { specSetText(*static_cast<UILabel*>(self), text); });
    objc::IMP platform;
    if (LWReplaceMethodImplementation(cls, false, "setText:", body, &platform)) {
        cls->addInstanceMethod("spec_setText:", platform);
        installed = true;
    }
}

void setStyleCode(const std::shared_ptr<UILabel>& label, const std::string& code) {
    if (!label) return;
    UILabel_StyleSpecLoad();
    JQStyleSpec::setLabelStyleWithCode(label, code);
    // Stored last, so a setText made during styling still sees the previous code. On a first
    // styling there is none, and specSetText passes the text straight to the platform. An empty
    // code removes the stored one but does not bring back the earlier font.
    storeString(*label, &styleCodeKey, code);
}

std::string styleCode(const UILabel& label) { return stringValue(label, &styleCodeKey); }

void setStyleCodeText(const std::shared_ptr<UILabel>& label, const std::string& code, const std::string& text) {
    if (!label) return;
    UILabel_StyleSpecLoad();
    JQStyleSpec::setLabelStyleWithCodeText(label, code, text);
    storeString(*label, &styleCodeKey, code);
}

std::string fontName(const UILabel& label) {
    std::string name = stringValue(label, &fontNameKey);
    return name.empty() ? std::string(kJQFontNameSystem) : name;
}

// Only stores the name; the label is not restyled. It takes effect the next time attributes are
// built from a code, so set it before the style code.
void setFontName(const std::shared_ptr<UILabel>& label, const std::string& name) {
    if (label) storeString(*label, &fontNameKey, name);
}

void setStringTextColor(const std::shared_ptr<UILabel>& label, const std::optional<std::string>& color) {
    setStringTextColorDefaultColor(label, color, std::nullopt);
}

void setStringTextColorDefaultColor(const std::shared_ptr<UILabel>& label, const std::optional<std::string>& color,
                                    const std::optional<UIColor>& defaultColor) {
    if (!label) return;
    // The string is read as hexadecimal only, so palette names are not looked up. The default
    // applies to a missing or empty string, and with neither the label keeps its colour.
    if (color && !color->empty()) {
        label->setTextColor(UIColor_colorWithHexString(*color, 1));
    } else if (defaultColor) {
        label->setTextColor(*defaultColor);
    }
}

// ---------------------------------------------------------------- JQStyleSpec

std::optional<JQStyleSpec::LineMetrics> JQStyleSpec::lineMetrics(long designSize, bool readMode) {
    // Read mode does not fall back to the other table: "16_black_bold_read" finds no row and ends
    // up with plain font and colour.
    if (readMode) {
        if (designSize == 14) return LineMetrics{22, 4, 1.4};
        return std::nullopt;
    }
    switch (designSize) {
        case 9: return LineMetrics{12, 1, 0.4};
        case 10: return LineMetrics{15, 2, 0.8};
        case 11: return LineMetrics{16, 2, 0.8};
        case 12: return LineMetrics{18, 2.5, 1};
        case 14: return LineMetrics{20, 3, 0.8};
        case 15: return LineMetrics{22, 3.5, 1.1};
        case 16: return LineMetrics{24, 4, 1.1};
        case 18: return LineMetrics{26, 4, 1.2};
        case 22: return LineMetrics{32, 4.5, 1.5};
        case 24: return LineMetrics{36, 5, 2};
        case 27: return LineMetrics{40, 6, 2};
        default: return std::nullopt;
    }
}

long JQStyleSpec::lineMetricsKey(CGFloat pointSize) {
    // Undoes the scaling of fontWithFontCodeFontName: 14 drawn at 15.4 on an iPad gives 14 again.
    // The key follows the font's real size, so a handleFont hook answering with another size also
    // changes the row, or finds none.
    const float design = static_cast<float>(pointSize) / static_cast<float>(fontSizeFactor());
    return std::lround(design);
}

std::optional<NSAttributes> JQStyleSpec::getAttributes(bool readMode, const std::optional<UIFont>& font,
                                                       const std::optional<UIColor>& textColor,
                                                       NSTextAlignment alignment) {
    if (!font || !textColor) return std::nullopt;
    const auto row = lineMetrics(lineMetricsKey(font->pointSize()), readMode);
    if (!row) return std::nullopt;
    NSAttributes attributes;
    attributes.font = *font;
    attributes.foregroundColor = *textColor;
    NSParagraphStyle paragraph;
    paragraph.minimumLineHeight = row->height;
    paragraph.alignment = alignment;
    attributes.paragraphStyle = paragraph;
    attributes.baselineOffset = static_cast<float>(row->baseline);
    return attributes;
}

std::optional<NSAttributes> JQStyleSpec::getAttributesWithCode(const std::string& code) {
    return getAttributesWithCodeFontName(code, kJQFontNameSystem);
}

std::optional<NSAttributes> JQStyleSpec::getAttributesWithCodeFontName(const std::string& code,
                                                                       const std::string& family) {
    return getAttributes(isReadModeCode(code), fontWithCodeFontName(code, family), colorWithCode(code),
                         NSTextAlignmentLeft);
}

void JQStyleSpec::setLabelStyleWithCodeText(const std::shared_ptr<UILabel>& label, const std::string& code,
                                            const std::string& text) {
    if (!label) return;
    const std::optional<UIColor> color = colorWithCode(code);
    // In an app clip the label's font name is ignored and the system family is used.
    const std::optional<UIFont> font =
        JQMacro::appClip() ? fontWithCode(code) : fontWithCodeFontName(code, fontName(*label));
    if (const auto attributes = getAttributes(isReadModeCode(code), font, color, label->textAlignment())) {
        // The space leaves a styled first character in the label, whose attributes specSetText
        // copies to the next text. The label's text then reads " ", not "".
        label->setAttributedText(NSAttributedString(text.empty() ? std::string(" ") : text, *attributes));
        // The paragraph style from getAttributes carries no line break mode, so truncation is set
        // on the label itself.
        label->setLineBreakMode(NSLineBreakByTruncatingTail);
        return;
    }
    label->setTextColor(color);
    // Without a font the label keeps its current one, whereas a missing colour is passed on above
    // as nullopt.
    if (font) label->setFont(*font);
    label->setText(text);
}

void JQStyleSpec::setLabelStyleWithCode(const std::shared_ptr<UILabel>& label, const std::string& code) {
    // Only the plain text is carried over, so attributes that covered just part of the old text
    // are lost.
    if (label) setLabelStyleWithCodeText(label, code, label->text());
}
