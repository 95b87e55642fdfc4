// A ready-made segment bar data source: one text cell per string, all of one
// size, styled with the fonts and colours it is given, and the rectangle of
// each label's text (at its current scale) for an underline indicator that
// narrows to the content.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/UIColor.h"
#include "Graphics/UIFont.h"
#include "LWUI/Segments/LWSegmentsView.h"

class LWStringToLabelDataSource : public NSObject, public LWSegmentsViewDatasource {
    OBJC_CLASS(LWStringToLabelDataSource, NSObject)
public:
    // cellClass: the class of the cells it makes (nullptr: LWStringSegmentsCell).
    // A class that is not a text cell gets no styling or text.
    explicit LWStringToLabelDataSource(std::vector<std::string> array, objc::Class* cellClass = nullptr);

    const std::vector<std::string>& stringArray() const { return stringArray_; }
    void setStringArray(std::vector<std::string> strings) { stringArray_ = std::move(strings); }
    objc::Class* cellClass() const { return cellClass_; }
    void setCellClass(objc::Class* cls) { cellClass_ = cls; }
    double cellWidth() const { return cellWidth_; }
    void setCellWidth(double width) { cellWidth_ = width; }
    double cellHeight() const { return cellHeight_; }
    void setCellHeight(double height) { cellHeight_ = height; }
    const std::optional<UIFont>& selectedFont() const { return selectedFont_; }
    void setSelectedFont(std::optional<UIFont> font) { selectedFont_ = std::move(font); }
    const std::optional<UIFont>& normalFont() const { return normalFont_; }
    void setNormalFont(std::optional<UIFont> font) { normalFont_ = std::move(font); }
    const std::optional<UIColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<UIColor> color) { textColor_ = std::move(color); }
    const std::optional<UIColor>& highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(std::optional<UIColor> color) { highlightedTextColor_ = std::move(color); }
    const std::optional<UIColor>& selectedTextColor() const { return selectedTextColor_; }
    void setSelectedTextColor(std::optional<UIColor> color) { selectedTextColor_ = std::move(color); }

    size_t numberOfCellsInSegementsView(LWSegmentsView* segmentsView) override;
    std::shared_ptr<LWSegmentsCellView> segmentsViewCellForIndex(LWSegmentsView* segmentsView, size_t index) override;
    CGSize segmentsViewCellSizeForIndex(LWSegmentsView* segmentsView, size_t index) override;
    // The label's text size (scaled by its current transform) centred in the
    // cell, in the cell's coordinates; nullopt for a cell without a label.
    std::optional<CGRect> segmentsViewCellContentRectForIndex(LWSegmentsView* segmentsView, size_t index) override;

private:
    std::vector<std::string> stringArray_;
    objc::Class* cellClass_;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    std::optional<UIFont> selectedFont_;
    std::optional<UIFont> normalFont_;
    std::optional<UIColor> textColor_;
    std::optional<UIColor> highlightedTextColor_;
    std::optional<UIColor> selectedTextColor_;
};
