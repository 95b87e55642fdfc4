// The cell base class of the segment bar: two observable flags the bar sets
// ("selected" and "hilighted") and a hook subclasses draw their selection
// degree with.
#pragma once

#include "UIKit/UIKit.h"

class LWSegmentsCellView : public UIView {
    OBJC_CLASS(LWSegmentsCellView, UIView)
public:
    LWSegmentsCellView() : LWSegmentsCellView(CGRectZero) {}
    explicit LWSegmentsCellView(CGRect frame);

    // Observable as "selected" and "hilighted": a change notifies observers
    // with the old and new BOOL; setting the current value notifies nobody.
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHilighted() const { return hilighted_; }
    void setHilighted(bool hilighted);

    virtual void doInit();
    // The look for a selection degree between 0 (not selected) and 1.
    virtual void updateBySwitchPercent(double percent, bool animated) {}
    // Where the cell's content lies, in its own coordinates.
    virtual CGRect contentFrame() const { return bounds(); }

private:
    bool selected_ = false;
    bool hilighted_ = false;
};
