/*
 * Shows the touch highlight through the cell's selected background view. The constructor installs
 * a clear view there, layout stretches it over the cell, and the touch methods recolour it. The
 * start of a touch also notes the content view's colour, which a cancelled touch then puts on the
 * background view.
 */
#include "JQUI/Base/JQTableViewCell.h"

#include "JQFoundation/UIColor+JQHex.h"

OBJC_REGISTER(JQTableViewCell);

JQTableViewCell::JQTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)),
      jqHighlightedColor_(UIColor_colorWithHexString("F9F9F9", 1)),
      originalColor_(UIColor::whiteColor()) {
    // The 1 x 1 frame is only a start; layoutSubviews gives the view the cell's bounds.
    auto selected = std::make_shared<UIView>(CGRectMake(0, 0, 1, 1));
    selected->setBackgroundColor(UIColor::clearColor());
    setSelectedBackgroundView(selected);
}

void JQTableViewCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    if (auto selected = selectedBackgroundView()) selected->setFrame(bounds());
}

void JQTableViewCell::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    UITableViewCell::touchesBegan(touches, event);
    // Read anew on each touch, because the content view may have been recoloured since the last
    // one.
    originalColor_ = contentView()->backgroundColor();
    if (auto selected = selectedBackgroundView()) selected->setBackgroundColor(jqHighlightedColor_);
}

void JQTableViewCell::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    UITableViewCell::touchesEnded(touches, event);
    if (auto selected = selectedBackgroundView()) selected->setBackgroundColor(jqHighlightedColor_);
}

void JQTableViewCell::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    UITableViewCell::touchesCancelled(touches, event);
    if (auto selected = selectedBackgroundView()) selected->setBackgroundColor(originalColor_);
}
