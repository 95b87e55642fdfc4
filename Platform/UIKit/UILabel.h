// Labels: read-only text, plain or styled, measured by the text layout of
// the drawing layer.
#pragma once

#include <optional>
#include <string>

#include "Graphics/KVTextLayout.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIView.h"

// Signatures of the text setters in the method table.
using UILabelSetTextSig = void(const std::string& text);
using UILabelSetAttributedTextSig = void(const std::optional<NSAttributedString>& text);

class UILabel : public UIView {
    OBJC_CLASS(UILabel, UIView)
public:
    UILabel();
    explicit UILabel(CGRect frame);

    // The plain text ("" when none; the platform's nil). With attributed
    // text set, its characters.
    const std::string& text() const { return text_; }
    // Sent through the method table ("setText:"), so it can be replaced.
    // Replaces any attributed text; the label's font, colour, alignment and
    // line break mode style it.
    void setText(const std::string& text);
    // The text with every attribute the label fills in (font, colour,
    // paragraph style); nullopt without text.
    std::optional<NSAttributedString> attributedText() const;
    // Sent through the method table ("setAttributedText:"). Runs without a
    // font or colour take the label's.
    void setAttributedText(const std::optional<NSAttributedString>& text);

    const UIFont& font() const { return font_; }
    // Also applied over the whole attributed text.
    void setFont(const UIFont& font);
    const UIColor& textColor() const { return textColor_; }
    // nullopt: black.
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    // 0: as many lines as the text needs. Virtual, as are the wrap width's
    // setter, so a label with a text system of its own hears of a change
    // made through a plain label pointer.
    size_t numberOfLines() const { return numberOfLines_; }
    virtual void setNumberOfLines(size_t lines);
    NSLineBreakMode lineBreakMode() const { return lineBreakMode_; }
    void setLineBreakMode(NSLineBreakMode mode);
    std::optional<UIColor> highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<UIColor> color) { highlightedTextColor_ = std::move(color); setNeedsDisplay(); }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool h) { highlighted_ = h; setNeedsDisplay(); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; setNeedsDisplay(); }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
    void setAdjustsFontSizeToFitWidth(bool v) { adjustsFontSizeToFitWidth_ = v; setNeedsDisplay(); }
    CGFloat minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(CGFloat f) { minimumScaleFactor_ = f; }
    // The width multi-line text wraps at when laid out by constraints (0:
    // the label's own width).
    CGFloat preferredMaxLayoutWidth() const { return preferredMaxLayoutWidth_; }
    virtual void setPreferredMaxLayoutWidth(CGFloat w) { preferredMaxLayoutWidth_ = w; invalidateIntrinsicContentSize(); }

    // The text's size: one line ignores the width; more lines wrap at
    // size.width (0: no limit). Rounded up to whole points; (0, 0) without
    // text.
    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    // The rectangle the text takes inside bounds: laid out at the bounds'
    // width with at most numberOfLines lines (0: any), as wide and tall as
    // the text (whole points, cut to the bounds), at the bounds' left edge
    // and centred vertically, as drawn. A width or height that is not
    // positive or is CGFLOAT_MAX does not limit. sizeThatFits asks it with
    // unlimited bounds, so an override that adds insets widens the fit.
    virtual CGRect textRectForBounds(CGRect bounds, size_t numberOfLines) const;
    // Draws the text into the current context inside rect: laid out at the
    // rect's width, centred vertically. The renderer calls it with the
    // bounds; an override that insets rect moves the text.
    virtual void drawTextInRect(CGRect rect);

    std::string accessibilityLabel() const override;
    std::string description() const override;

    // The platform's bodies of the two setters (what the method table holds
    // until something replaces it).
    void kvPlatformSetText(const std::string& text);
    void kvPlatformSetAttributedText(const std::optional<NSAttributedString>& text);

    // What the renderer draws and the measurements use.
    NSAttributedString kvDisplayText() const;
    KVTextLayoutOptions kvLayoutOptions(CGSize size) const;

protected:
    // A label backed by a layer of another class (the platform's
    // +layerClass); see UIView(layer, frame).
    explicit UILabel(std::shared_ptr<CALayer> layer, CGRect frame = CGRectZero);

private:
    void applyOverAttributedText(const NSAttributes& attributes);
    void textDidChange();
    std::string text_;
    std::optional<NSAttributedString> attributed_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    size_t numberOfLines_ = 1;
    NSLineBreakMode lineBreakMode_ = NSLineBreakByTruncatingTail;
    std::optional<UIColor> highlightedTextColor_;
    bool highlighted_ = false;
    bool enabled_ = true;
    bool adjustsFontSizeToFitWidth_ = false;
    CGFloat minimumScaleFactor_ = 0;
    CGFloat preferredMaxLayoutWidth_ = 0;
};
