/*
 * Lays out a button with its icon after the title and attaches one extra object to it.
 */
#include "JQFoundation/UIButton+JQUtil.h"

#include "JQFoundation/UIView+JQFrame.h"

namespace {
// Only the address serves, as the unique association key.
char extraKey;
}  // namespace

void resizeToFitRightIcon(UIButton& button, CGFloat spacing) {
    button.sizeToFit();
    setWidth(button, width(button) + spacing);
    const CGFloat buttonWidth = width(button);
    const auto image = button.imageForState(UIControlStateNormal);
    const CGFloat imageWidth = image ? image->size().width : 0;
    // With W 108, I 20 and spacing 8, the left insets are 88 and -48.
    button.setImageEdgeInsets(UIEdgeInsets{0, buttonWidth - imageWidth, 0, 0});
    button.setTitleEdgeInsets(UIEdgeInsets{0, -2 * imageWidth - spacing, 0, 0});
}

id jqExtra(const UIButton& button) {
    const std::any value = button.associatedObject(&extraKey);
    if (const auto* object = std::any_cast<id>(&value)) return *object;
    return nullptr;
}

void setJqExtra(UIButton& button, id extra) {
    // Nil becomes an empty any, which jqExtra's cast rejects.
    button.setAssociatedObject(&extraKey, extra ? std::any(std::move(extra)) : std::any{});
}
