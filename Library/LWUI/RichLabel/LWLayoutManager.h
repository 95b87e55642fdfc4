// The rich label's layout manager: lays text out as the platform's does and
// changes only how links are drawn. Link text (runs carrying
// NSLinkAttributeName) takes the inactive link colour; the glyphs the label
// marks as touched (selectedGlyphRange) get a rounded highlight shape behind
// them, the touch text colour and the touch underline. Seven attributes of
// its own let one run override each of these settings.
#pragma once

#include <optional>
#include <string_view>

#include "Graphics/NSLayoutManager.h"
#include "Graphics/UIColor.h"

inline constexpr std::string_view kLWLinkInactiveLinkColorAttributeName = "kLWLinkInactiveLinkColorAttributeName";
inline constexpr std::string_view kLWLinkTouchTextColorAttributeName = "kLWLinkTouchTextColorAttributeName";
inline constexpr std::string_view kLWLinkTouchBGColorAttributeName = "kLWLinkTouchBGColorAttributeName";
inline constexpr std::string_view kLWLinkTouchStrokeColorAttributeName = "kLWLinkTouchStrokeColorAttributeName";
inline constexpr std::string_view kLWLinkTouchLineWidthAttributeName = "kLWLinkTouchLineWidthAttributeName";
inline constexpr std::string_view kLWLinkTouchCornerRadiusAttributeName = "kLWLinkTouchCornerRadiusAttributeName";
inline constexpr std::string_view kLWLinkTouchUnderLineTypeAttributeName = "kLWLinkTouchUnderLineTypeAttributeName";

class LWLayoutManager : public NSLayoutManager {
public:
    LWLayoutManager();

    // The touched glyphs; (0, 0) when none. Only the label sets it.
    NSRange selectedGlyphRange() const { return selectedGlyphRange_; }
    void setSelectedGlyphRange(NSRange range) { selectedGlyphRange_ = range; }
    // Spacing after each line and before each paragraph, answered by the
    // label as this manager's delegate; the highlight is lineSpace shorter
    // than the line slot.
    CGFloat lineSpace() const { return lineSpace_; }
    void setLineSpace(CGFloat v);
    CGFloat paragraphSpace() const { return paragraphSpace_; }
    void setParagraphSpace(CGFloat v);
    // Colours may be unset (the platform's nil): nothing is filled, stroked
    // or recoloured with an unset one.
    const std::optional<UIColor>& inactiveLinkColor() const { return inactiveLinkColor_; }
    void setInactiveLinkColor(std::optional<UIColor> c) { inactiveLinkColor_ = std::move(c); }
    const std::optional<UIColor>& touchTextColor() const { return touchTextColor_; }
    void setTouchTextColor(std::optional<UIColor> c) { touchTextColor_ = std::move(c); }
    bool needDrawSelectRect() const { return needDrawSelectRect_; }
    void setNeedDrawSelectRect(bool v) { needDrawSelectRect_ = v; }
    const std::optional<UIColor>& touchBGColor() const { return touchBGColor_; }
    void setTouchBGColor(std::optional<UIColor> c) { touchBGColor_ = std::move(c); }
    const std::optional<UIColor>& touchStrokeColor() const { return touchStrokeColor_; }
    void setTouchStrokeColor(std::optional<UIColor> c) { touchStrokeColor_ = std::move(c); }
    CGFloat touchLineWidth() const { return touchLineWidth_; }
    void setTouchLineWidth(CGFloat v) { touchLineWidth_ = v; }
    CGFloat touchCornerRadius() const { return touchCornerRadius_; }
    void setTouchCornerRadius(CGFloat v) { touchCornerRadius_ = v; }
    int touchUnderLineType() const { return touchUnderLineType_; }
    void setTouchUnderLineType(int v) { touchUnderLineType_ = v; }

    // The highlight shape of a run of touched glyphs, from their bounding
    // rectangle, its line width and corner radius (container coordinates).
    CGRect highlightRectForGlyphBounds(CGRect bounds, CGFloat lineWidth) const;

    void showCGGlyphs(const KVTextRun& run, CGPoint origin, const NSAttributes& attributes,
                      const CGContextRef& context) override;
    void drawUnderlineForGlyphRange(NSRange glyphRange, int underlineType, CGFloat baselineOffset,
                                    CGRect lineFragmentRect, NSRange lineFragmentGlyphRange,
                                    CGPoint containerOrigin) override;

private:
    bool isInsideSelection(NSRange glyphs) const;
    NSRange selectedGlyphRange_{0, 0};
    CGFloat lineSpace_ = 0;
    CGFloat paragraphSpace_ = 0;
    std::optional<UIColor> inactiveLinkColor_ = UIColor::redColor();
    std::optional<UIColor> touchTextColor_ = UIColor::blueColor();
    bool needDrawSelectRect_ = false;
    std::optional<UIColor> touchBGColor_ = UIColor::purpleColor();
    std::optional<UIColor> touchStrokeColor_ = UIColor::redColor();
    CGFloat touchLineWidth_ = 2;
    CGFloat touchCornerRadius_ = 4;
    int touchUnderLineType_ = 0;
};
