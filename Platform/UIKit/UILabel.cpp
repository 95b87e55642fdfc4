#include "UILabel.h"

#include <cmath>

OBJC_REGISTER(UILabel, [](objc::Class* cls) {
    cls->addInstanceMethod("setText:", objc::IMP::of<UILabelSetTextSig>([](NSObject* self, const std::string& text) {
        dynamic_cast<UILabel&>(*self).kvPlatformSetText(text);
    }));
    cls->addInstanceMethod("setAttributedText:",
                           objc::IMP::of<UILabelSetAttributedTextSig>(
                               [](NSObject* self, const std::optional<NSAttributedString>& text) {
                                   dynamic_cast<UILabel&>(*self).kvPlatformSetAttributedText(text);
                               }));
});

UILabel::UILabel() { setUserInteractionEnabled(false); }

UILabel::UILabel(CGRect frame) : UIView(frame) { setUserInteractionEnabled(false); }

void UILabel::setText(const std::string& text) { objc::send<UILabelSetTextSig>(this, "setText:", text); }

void UILabel::setAttributedText(const std::optional<NSAttributedString>& text) {
    objc::send<UILabelSetAttributedTextSig>(this, "setAttributedText:", text);
}

void UILabel::kvPlatformSetText(const std::string& text) {
    text_ = text;
    attributed_.reset();
    textDidChange();
}

void UILabel::kvPlatformSetAttributedText(const std::optional<NSAttributedString>& text) {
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
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    if (attributed_ && attributed_->length() > 0) {
        // Every paragraph style takes the alignment; runs without one get it.
        NSMutableAttributedString m(*attributed_);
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
    const CGFloat width = numberOfLines_ == 1 ? 0 : (size.width > 0 && size.width < CGFLOAT_MAX ? size.width : 0);
    KVTextLayout layout(kvDisplayText(), kvLayoutOptions(CGSizeMake(width, 0)));
    const CGSize used = layout.usedSize();
    return CGSizeMake(std::ceil(used.width), std::ceil(used.height));
}

CGSize UILabel::intrinsicContentSize() const {
    CGFloat width = preferredMaxLayoutWidth_;
    if (width <= 0 && numberOfLines_ != 1) width = bounds().size.width;
    return sizeThatFits(CGSizeMake(width, 0));
}

CGRect UILabel::textRectForBounds(CGRect bounds, size_t numberOfLines) const {
    if (text_.empty()) return CGRectMake(bounds.origin.x, bounds.origin.y, 0, 0);
    KVTextLayoutOptions o = kvLayoutOptions(bounds.size);
    o.numberOfLines = numberOfLines;
    KVTextLayout layout(kvDisplayText(), o);
    const CGSize used = layout.usedSize();
    const CGFloat h = std::min(std::ceil(used.height), bounds.size.height);
    return CGRectMake(bounds.origin.x, bounds.origin.y + (bounds.size.height - h) / 2, bounds.size.width, h);
}

std::string UILabel::accessibilityLabel() const {
    std::string own = UIView::accessibilityLabel();
    return own.empty() ? text_ : own;
}

std::string UILabel::description() const {
    std::string base = UIView::description();
    base.pop_back();
    return base + "; text = '" + text_ + "'>";
}
