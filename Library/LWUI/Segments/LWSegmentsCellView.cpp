/*
 * Stores a cell's two flags and reports each real change to observers by key.
 */
#include "LWUI/Segments/LWSegmentsCellView.h"

OBJC_REGISTER(LWSegmentsCellView);

LWSegmentsCellView::LWSegmentsCellView(CGRect frame) : UIView(frame) { doInit(); }

void LWSegmentsCellView::doInit() {
    selected_ = false;
    hilighted_ = false;
}

void LWSegmentsCellView::setSelected(bool selected) {
    if (selected == selected_) return;
    const bool old = selected_;
    // Stored before the notice, so an observer that reads the flag back sees the new value.
    selected_ = selected;
    didChangeValueForKey("selected", old, selected);
}

void LWSegmentsCellView::setHilighted(bool hilighted) {
    if (hilighted == hilighted_) return;
    const bool old = hilighted_;
    hilighted_ = hilighted;
    didChangeValueForKey("hilighted", old, hilighted);
}
