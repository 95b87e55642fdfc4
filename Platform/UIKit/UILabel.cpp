/*
 * Keeps a label's text and style, and measures and draws both from the same filled-in attributed
 * string. The public text setters go through the method table to the kvPlatform bodies, which
 * store the text and mark size and drawing as stale. text_ holds the characters even when
 * attributed_ is set, so checks for an empty label need only text_. Measuring runs from
 * intrinsicContentSize through sizeThatFits to textRectForBounds, where the layout is done.
 */
#include "UIKit/UILabel.h"

#include <algorithm>
#include <cmath>

#include "Graphics/KVDrawing.h"

// The entries call the kvPlatform bodies and not the public setters, which would send the same
// message again and recurse without end.
OBJC_REGISTER(UILabel, [](objc::Class* cls) {
    cls->addInstanceMethod("setText:", objc::IMP::of<UILabelSetTextSig>([](NSObject* self, const std::string& text) {
        dynamic_cast<UILabel&>(*self).kvPlatformSetText(text);
    }));
    cls->addInstanceMethod("setAttributedText:",
                           objc::IMP::of<UILabelSetAttributedTextSig>(
                               [](NSObject* self, const std::optional<NSAttributedString>& text) {
                                   dynamic_cast<UILabel&>(*self).kvPlatformSetAttributedText(text);
                               }));
    // Key-value read (valueForKey).
    cls->addInstanceMethod("text", objc::IMP::of<std::any()>([](NSObject* self) -> std::any {
                               return dynamic_cast<UILabel&>(*self).text();
                           }));
});

UILabel::UILabel() { setUserInteractionEnabled(false); }

UILabel::UILabel(CGRect frame) : UIView(frame) { setUserInteractionEnabled(false); }

UILabel::UILabel(std::shared_ptr<CALayer> layer, CGRect frame) : UIView(std::move(layer), frame) {
    setUserInteractionEnabled(false);
}

void UILabel::setText(const std::string& text) { objc::send<UILabelSetTextSig>(this, "setText:", text); }

void UILabel::setAttributedText(const std::optional<NSAttributedString>& text) {
    objc::send<UILabelSetAttributedTextSig>(this, "setAttributedText:", text);
}

void UILabel::kvPlatformSetText(const std::string& text) {
    text_ = text;
    // Dropping the styled text makes kvDisplayText fall back to text_ with the label's own style.
    attributed_.reset();
    textDidChange();
}

void UILabel::kvPlatformSetAttributedText(const std::optional<NSAttributedString>& text) {
    // Empty attributed text counts as none, so its attributes are not kept for later text.
    if (!text || text->length() == 0) {
        attributed_.reset();
        text_.clear();
    } else {
        attributed_ = *text;
        text_ = text->string();
    }
    textDidChange();
}

void UILabel::textDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UILabel::applyOverAttributedText(const NSAttributes& attributes) {
    // Plain text needs nothing here, as kvDisplayText reads the label's current font and colour
    // each time.
    if (!attributed_ || attributed_->length() == 0) return;
    NSMutableAttributedString m(*attributed_);
    m.addAttributes(attributes, NSMakeRange(0, m.length()));
    attributed_ = m;
}

void UILabel::setFont(const UIFont& font) {
    font_ = font;
    NSAttributes a;
    a.font = font;
    applyOverAttributedText(a);
    textDidChange();
}

void UILabel::setTextColor(std::optional<UIColor> color) {
    textColor_ = color.value_or(UIColor::blackColor());
    NSAttributes a;
    a.foregroundColor = textColor_;
    applyOverAttributedText(a);
    // A colour does not alter the size, so only drawing is marked stale, unlike in setFont.
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    if (attributed_ && attributed_->length() > 0) {
        // Every paragraph style takes the alignment; runs without one get it.
        NSMutableAttributedString m(*attributed_);
        // The walk goes over attributed_ while the changes go into the copy m, so the runs do not
        // shift under the enumeration. Starting from each run's own style keeps its other
        // paragraph settings.
        attributed_->enumerateAttributesInRange(NSMakeRange(0, m.length()), [&](const NSAttributes& attrs, NSRange range, bool&) {
            NSParagraphStyle style = attrs.paragraphStyle.value_or(NSParagraphStyle{});
            style.alignment = alignment;
            NSAttributes add;
            add.paragraphStyle = style;
            m.addAttributes(add, range);
        });
        attributed_ = m;
    }
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(size_t lines) {
    numberOfLines_ = lines;
    textDidChange();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode) {
    lineBreakMode_ = mode;
    textDidChange();
}

std::optional<NSAttributedString> UILabel::attributedText() const {
    if (text_.empty()) return std::nullopt;
    return kvDisplayText();
}

NSAttributedString UILabel::kvDisplayText() const {
    NSAttributes defaults;
    defaults.font = font_;
    defaults.foregroundColor = textColor_;
    NSParagraphStyle style;
    style.alignment = textAlignment_;
    style.lineBreakMode = lineBreakMode_;
    defaults.paragraphStyle = style;
    // Plain text takes the defaults whole. Attributed text has just its gaps filled, run by run: a
    // run with a font but no colour keeps the font and gains textColor_. A run with its own
    // paragraph style keeps all of it, so the label's line break mode is not merged in.
    if (!attributed_) return NSAttributedString(text_, defaults);
    NSMutableAttributedString m(*attributed_);
    attributed_->enumerateAttributesInRange(NSMakeRange(0, m.length()), [&](const NSAttributes& attrs, NSRange range, bool&) {
        NSAttributes fill;
        if (!attrs.font) fill.font = font_;
        if (!attrs.foregroundColor) fill.foregroundColor = textColor_;
        if (!attrs.paragraphStyle) fill.paragraphStyle = style;
        if (!fill.empty()) m.addAttributes(fill, range);
    });
    return m;
}

KVTextLayoutOptions UILabel::kvLayoutOptions(CGSize size) const {
    KVTextLayoutOptions o;
    o.size = size;
    o.numberOfLines = numberOfLines_;
    o.lineBreakMode = lineBreakMode_;
    o.truncatesLastVisibleLine = true;
    return o;
}

CGSize UILabel::sizeThatFits(CGSize size) const {
    if (text_.empty()) return CGSizeZero;
    // One line takes the width it needs; more lines wrap at the given width.
    const CGFloat width =
        numberOfLines_ == 1 ? CGFLOAT_MAX : (size.width > 0 && size.width < CGFLOAT_MAX ? size.width : CGFLOAT_MAX);
    // The height is left open so that the text is measured in full. The call is virtual, so insets
    // added by an override count towards the fit; rounding up again covers fractions an override
    // may return.
    const CGRect rect = textRectForBounds(CGRectMake(0, 0, width, CGFLOAT_MAX), numberOfLines_);
    return CGSizeMake(std::ceil(std::max<CGFloat>(0, rect.size.width)), std::ceil(std::max<CGFloat>(0, rect.size.height)));
}

CGSize UILabel::intrinsicContentSize() const {
    CGFloat width = preferredMaxLayoutWidth_;
    // A label that may wrap uses its present width when no preferred one is set. Before it has
    // been given a width this is 0, which sizeThatFits takes as no limit.
    if (width <= 0 && numberOfLines_ != 1) width = bounds().size.width;
    return sizeThatFits(CGSizeMake(width, 0));
}

CGRect UILabel::textRectForBounds(CGRect bounds, size_t numberOfLines) const {
    if (text_.empty()) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    const auto limits = [](CGFloat v) { return v > 0 && v < CGFLOAT_MAX; };
    // A side that does not limit is passed to the layout as 0. A negative or CGFLOAT_MAX width is
    // thus treated the same as 0.
    KVTextLayoutOptions o = kvLayoutOptions(CGSizeMake(limits(bounds.size.width) ? bounds.size.width : 0,
                                                       limits(bounds.size.height) ? bounds.size.height : 0));
    // The caller's line count replaces the label's own, which kvLayoutOptions has just filled in.
    o.numberOfLines = numberOfLines;
    KVTextLayout layout(kvDisplayText(), o);
    const CGSize used = layout.usedSize();
    CGFloat w = std::ceil(used.width), h = std::ceil(used.height);
    if (limits(bounds.size.width)) w = std::min(w, bounds.size.width);
    // Without a real height there is nothing to centre in, so the text stays at the top of the
    // bounds.
    if (!limits(bounds.size.height)) return CGRectMake(bounds.origin.x, bounds.origin.y, w, h);
    h = std::min(h, bounds.size.height);
    // Half of the spare height goes above the text: 21 points of text in bounds 100 high start
    // 39.5 below the top.
    return CGRectMake(bounds.origin.x, bounds.origin.y + (bounds.size.height - h) / 2, w, h);
}

void UILabel::drawTextInRect(CGRect rect) {
    const NSAttributedString text = kvDisplayText();
    const CGContextRef context = UIGraphicsGetCurrentContext();
    // Outside a drawing pass there is no current context, and the call does nothing.
    if (!context || text.length() == 0) return;
    KVDrawLabelText(context, text, rect, numberOfLines_, lineBreakMode_);
}

std::string UILabel::accessibilityLabel() const {
    std::string own = UIView::accessibilityLabel();
    // A label set on the view itself wins over the text.
    return own.empty() ? text_ : own;
}

std::string UILabel::description() const {
    std::string base = UIView::description();
    // The last character of the base description makes way for the text, and the closing bracket
    // is added back after it. The base must not be empty, or pop_back is undefined.
    base.pop_back();
    return base + "; text = '" + text_ + "'>";
}
