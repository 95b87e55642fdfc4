/*
 * Tracks the content size across layout passes and text changes, passing on the bounded height
 * when the size differs from the last one.
 */
#include "QVAddressManager/Widgets/AutoResizingTextView.h"

OBJC_REGISTER(AutoResizingTextView);

CGSize AutoResizingTextView::toSize() const {
    CGSize size = contentSize();
    if (minHeight != 0 && size.height < minHeight) size.height = minHeight;
    else if (maxHeight != 0 && size.height > maxHeight) size.height = maxHeight;
    return size;
}

void AutoResizingTextView::contentSizeMayHaveChanged() {
    const CGSize size = contentSize();
    if (size.width == reported_.width && size.height == reported_.height) return;
    // Stored before the callback, so a nested call with the same size returns early.
    reported_ = size;
    invalidateIntrinsicContentSize();
    if (onContentSizeChanged) onContentSizeChanged(toSize().height);
}

void AutoResizingTextView::layoutSubviews() {
    UITextView::layoutSubviews();
    contentSizeMayHaveChanged();
}
