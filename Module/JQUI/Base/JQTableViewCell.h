// The cell base of the app's tables: a touch highlight and a corner position
// in a rounded group.
#pragma once

#include <optional>
#include <string>

#include "JQUI/Base/JQStaticTableViewCellData.h"
#include "UIKit/UITableView.h"

// Keeps the colours of the highlight and the corner position. The touch overrides work on the
// selected background view and leave the content view's own colour alone.
class JQTableViewCell : public UITableViewCell {
    OBJC_CLASS(JQTableViewCell, UITableViewCell)
public:
    // Delegates to the full constructor, so the selected background view exists here too.
    JQTableViewCell() : JQTableViewCell(UITableViewCellStyle::Default, "") {}
    JQTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const UIColor& jqHighlightedColor() const { return jqHighlightedColor_; }
    // Takes effect at the next touch event, since the background view is not recoloured here.
    void setJqHighlightedColor(UIColor c) { jqHighlightedColor_ = std::move(c); }
    const std::optional<UIColor>& highlightedColor() const { return highlightedColor_; }
    void setHighlightedColor(std::optional<UIColor> c) { highlightedColor_ = std::move(c); }
    const std::optional<UIColor>& selectedColor() const { return selectedColor_; }
    void setSelectedColor(std::optional<UIColor> c) { selectedColor_ = std::move(c); }
    JQCellCornerType cornerType() const { return cornerType_; }
    // Asks for a new layout pass, so that a subclass which shapes its corners in layoutSubviews,
    // with the type read there, follows the change. An override has to keep both steps.
    virtual void setCornerType(JQCellCornerType type) { cornerType_ = type; setNeedsLayout(); }
    const std::optional<UIColor>& originalColor() const { return originalColor_; }
    // The value lasts until the next touch begins, when touchesBegan overwrites it.
    void setOriginalColor(std::optional<UIColor> c) { originalColor_ = std::move(c); }

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

private:
    // Starts as F9F9F9 at full opacity.
    UIColor jqHighlightedColor_;
    std::optional<UIColor> highlightedColor_;
    std::optional<UIColor> selectedColor_;
    // Starts at 0, no corner position.
    JQCellCornerType cornerType_ = 0;
    // White until the first touch; may be empty when the content view has no colour.
    std::optional<UIColor> originalColor_;
};
