/*
 * Drives one label from the cell's fonts, colours and selection degree. The two font setters
 * settle a resting scale, updateBySwitchPercent moves the label from that scale towards 1, and
 * layoutSubviews uses the same scale to fit the label to the cell. Colour has two paths: the
 * setters and the highlight observer recolour for the current state, while a switch recolours from
 * its percent.
 */
#include "LWUI/Segments/LWStringSegmentsCell.h"

#include <cmath>

OBJC_REGISTER(LWStringSegmentsCell);

LWStringSegmentsCell::LWStringSegmentsCell(CGRect frame) : LWSegmentsCellView(frame) {
    label_ = std::make_shared<UILabel>(bounds());
    label_->setTextAlignment(NSTextAlignmentCenter);
    label_->setTextColor(textColor_);
    addSubview(label_);
    // The block captures a bare `this`, so the token is kept for the destructor, which must remove
    // the observer before the cell's members go.
    hilightedObservation_ =
        addObserverForKeyPath("hilighted", [this](NSObject&, const objc::KeyValueChange&) { updateHighlightColor(); });
}

LWStringSegmentsCell::~LWStringSegmentsCell() { removeObserver(hilightedObservation_); }

void LWStringSegmentsCell::setSelectedFont(std::optional<UIFont> font) {
    selectedFont_ = std::move(font);
    updateFontScale();
}

void LWStringSegmentsCell::setNormalfont(std::optional<UIFont> font) {
    normalfont_ = std::move(font);
    updateFontScale();
}

void LWStringSegmentsCell::setTextColor(std::optional<UIColor> color) {
    textColor_ = std::move(color);
    updateHighlightColor();
}

void LWStringSegmentsCell::setSelectedTextColor(std::optional<UIColor> color) {
    selectedTextColor_ = std::move(color);
    updateHighlightColor();
}

void LWStringSegmentsCell::updateFontScale() {
    // One font alone gives no ratio, so the label stays as it is until the second setter runs.
    if (!normalfont_ || !selectedFont_) return;
    const CGFloat normal = normalfont_->pointSize(), selected = selectedFont_->pointSize();
    if (normal == 0 || selected == 0) return;
    const bool normalIsLarger = normal >= selected;
    label_->setFont(normalIsLarger ? *normalfont_ : *selectedFont_);
    // The ratio never exceeds 1 for positive sizes: 15 and 20 points give 0.75, whichever of the
    // two is the selected font.
    const double scale = normalIsLarger ? selected / normal : normal / selected;
    label_->setTransform(CGAffineTransformMakeScale(scale, scale));
    origalScale_ = scale;
}

void LWStringSegmentsCell::updateHighlightColor() {
    // Without a highlight colour a touched cell keeps its selected or normal colour.
    if (isHilighted() && highlightedColor_) {
        label_->setTextColor(highlightedColor_);
    } else {
        label_->setTextColor(isSelected() ? selectedTextColor_ : textColor_);
    }
}

void LWStringSegmentsCell::updateBySwitchPercent(double percent, bool animated) {
    auto show = [this, percent] {
        // Linear from the resting scale to 1: at rest 0.75, a percent of 0.5 gives 0.875.
        const double scale = origalScale_ + (1 - origalScale_) * percent;
        label_->setTransform(CGAffineTransformMakeScale(scale, scale));
        // True strictly between 0.7 and 1.3, so an overshoot past 1 keeps the selected look.
        const bool selectedLook = std::fabs(percent - 1) < 0.3;
        label_->setTextColor(selectedLook ? selectedTextColor_ : textColor_);
        if (const auto& font = selectedLook ? selectedFont_ : normalfont_) label_->setFont(*font);
    };
    if (animated) {
        UIView::animateWithDuration(kSwitchAnimationDuration, show);
    } else {
        show();
    }
}

void LWStringSegmentsCell::layoutSubviews() {
    // Only at the resting scale: a label grown by a selection keeps its
    // place until it is back at rest.
    if (CGAffineTransformEqualToTransform(label_->transform(), CGAffineTransformMakeScale(origalScale_, origalScale_)) &&
        origalScale_ > 0) {
        // The frame of a scaled label is the scaled box of its bounds: the
        // bounds that fill the cell at this scale, centred in it.
        const CGRect box = bounds();
        // Dividing by the scale cancels the transform: a cell 90 wide at 0.75 needs bounds 120
        // wide, which show as 90. Bounds and centre are set because a view's frame is not reliable
        // under a transform.
        label_->setBounds(CGRectMake(0, 0, box.size.width / origalScale_, box.size.height / origalScale_));
        label_->setCenter(CGPointMake(CGRectGetMidX(box), CGRectGetMidY(box)));
    }
    LWSegmentsCellView::layoutSubviews();
}
