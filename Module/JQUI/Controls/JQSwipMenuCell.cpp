/*
 * Passes touches on the scroller up to its superview and turns the base cell's two expansion hooks
 * into messages for this cell's own delegate.
 */
#include "JQUI/Controls/JQSwipMenuCell.h"

OBJC_REGISTER(JQCellScrollView);
OBJC_REGISTER(JQSwipMenuCell);

// UIScrollView's own handler is not called. All four phases are forwarded alike, so the receiver
// sees complete touch sequences.
void JQCellScrollView::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto up = superview()) up->touchesBegan(touches, event);
}

void JQCellScrollView::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto up = superview()) up->touchesMoved(touches, event);
}

void JQCellScrollView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto up = superview()) up->touchesEnded(touches, event);
}

void JQCellScrollView::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto up = superview()) up->touchesCancelled(touches, event);
}

JQSwipMenuCell::JQSwipMenuCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : LWSwipMenuCell(style, std::move(reuseIdentifier), std::make_shared<JQCellScrollView>(), false) {}

void JQSwipMenuCell::sendWillExpand(bool expand) {
    // Locking the weak pointer keeps the delegate alive during the call; with none set, the event
    // is dropped.
    if (auto d = swipDelegate()) d->swipMenuCellWillExpand(this, expand);
}

void JQSwipMenuCell::sendExpanded(bool expanded) {
    if (auto d = swipDelegate()) d->swipMenuCellExpanded(this, expanded);
}
