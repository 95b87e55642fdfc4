/*
 * Changes the settings that shape a container's layout; each setter ignores an equal value and
 * otherwise raises revision_, so whoever kept the earlier number can tell that the layout is
 * stale.
 */
#include "Graphics/NSTextContainer.h"

void NSTextContainer::setSize(CGSize size) {
    if (size.width == size_.width && size.height == size_.height) return;
    size_ = size;
    ++revision_;
}

void NSTextContainer::setLineFragmentPadding(CGFloat padding) {
    if (padding == lineFragmentPadding_) return;
    lineFragmentPadding_ = padding;
    ++revision_;
}

void NSTextContainer::setMaximumNumberOfLines(size_t lines) {
    if (lines == maximumNumberOfLines_) return;
    maximumNumberOfLines_ = lines;
    ++revision_;
}

void NSTextContainer::setLineBreakMode(NSLineBreakMode mode) {
    if (mode == lineBreakMode_) return;
    lineBreakMode_ = mode;
    ++revision_;
}
