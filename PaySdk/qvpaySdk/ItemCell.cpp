/*
 * Rearranges a table cell's parts after the standard layout has placed them.
 */
#include "qvpaySdk/ItemCell.h"

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

OBJC_REGISTER(ItemCell);

void ItemCell::layoutSubviews() {
    // The base layout goes first, since the shift below is relative to its frames: x 15 becomes
    // 55.
    UITableViewCell::layoutSubviews();
    if (auto accessory = accessoryView()) {
        CGRect frame = accessory->frame();
        frame.origin.x = 20;
        accessory->setFrame(frame);
    }
    for (const auto& view : {std::static_pointer_cast<UIView>(textLabel()), std::static_pointer_cast<UIView>(imageView())}) {
        CGRect frame = view->frame();
        frame.origin.x += 40;
        view->setFrame(frame);
    }
}
