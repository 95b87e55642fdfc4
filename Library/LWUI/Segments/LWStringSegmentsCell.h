// The text cell of a segment bar: a centred label whose scale, font and
// colour follow the cell's selection degree, so that a label grows and
// changes font as a swipe moves the selection onto it. The label always
// renders the larger of the two fonts and reaches the smaller size by
// scaling down; a highlight colour shows while a touch is down on the cell.
#pragma once

#include <optional>

#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
#include "LWUI/Segments/LWSegmentsCellView.h"
#include "UIKit/UILabel.h"

class LWStringSegmentsCell : public LWSegmentsCellView {
    OBJC_CLASS(LWStringSegmentsCell, LWSegmentsCellView)
public:
    LWStringSegmentsCell() : LWStringSegmentsCell(CGRectZero) {}
    explicit LWStringSegmentsCell(CGRect frame);
    ~LWStringSegmentsCell() override;

    // The label's resting scale: smaller point size / larger point size; 0
    // until both fonts are set.
    double origalScale() const { return origalScale_; }
    void setOrigalScale(double scale) { origalScale_ = scale; }
    const std::shared_ptr<UILabel>& label() const { return label_; }

    // Setting either font scales the label once both are set with a size.
    const std::optional<UIFont>& selectedFont() const { return selectedFont_; }
    void setSelectedFont(std::optional<UIFont> font);
    const std::optional<UIFont>& normalfont() const { return normalfont_; }
    void setNormalfont(std::optional<UIFont> font);
    // Setting either colour recolours the label for the current state.
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color);
    const std::optional<UIColor>& selectedTextColor() const { return selectedTextColor_; }
    void setSelectedTextColor(std::optional<UIColor> color);
    // Takes effect at the next highlight change.
    const std::optional<UIColor>& highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(std::optional<UIColor> color) { highlightedColor_ = std::move(color); }

    // 0: the resting scale, normal font and colour; 1: full size. Above 0.7
    // the selected font and colour show.
    void updateBySwitchPercent(double percent, bool animated) override;
    void layoutSubviews() override;
    // The text cell reports no content frame of its own; the string data
    // source measures the label instead.
    CGRect contentFrame() const override { return CGRectZero; }

    // The duration of an animated selection change.
    static constexpr double kSwitchAnimationDuration = 0.2;

private:
    void updateFontScale();
    void updateHighlightColor();

    double origalScale_ = 0;
    std::shared_ptr<UILabel> label_;
    std::optional<UIFont> selectedFont_;
    std::optional<UIFont> normalfont_;
    std::optional<UIColor> textColor_;
    std::optional<UIColor> highlightedColor_;
    std::optional<UIColor> selectedTextColor_;
    ObservationToken hilightedObservation_ = 0;
};
