// A view that follows the finger inside an allowed area and, when let go,
// glides (0.3 s) to an edge or a corner of it.
#pragma once

#include <memory>

#include "UIKit/UIView.h"

class JQDragableView;

// Dock modes: 1 nearer side edge, 2 nearer top or bottom edge, 3 nearest
// corner, anything else stays.
using JQDragableDockMode = unsigned long;

// Every point is the touch location in the superview. All optional.
class JQDragableViewDelegate {
public:
    virtual ~JQDragableViewDelegate() = default;
    virtual bool respondsToDidMoveAt() const { return false; }
    virtual void dragableViewDidMoveAt(JQDragableView& view, CGPoint point) {}
    virtual bool respondsToDidClickAt() const { return false; }
    virtual void dragableViewDidClickAt(JQDragableView& view, CGPoint point) {}
    virtual bool respondsToShouldAllowLocationAutomaticallyOptimizationAt() const { return false; }
    virtual JQDragableDockMode dragableViewShouldAllowLocationAutomaticallyOptimizationAt(JQDragableView& view,
                                                                                         CGPoint point) {
        return 1;
    }
    virtual bool respondsToDidMoveEndAt() const { return false; }
    virtual void dragableViewDidMoveEndAt(JQDragableView& view, CGPoint point) {}
};

class JQDragableView : public UIView {
    OBJC_CLASS(JQDragableView, UIView)
public:
    JQDragableView() : JQDragableView(CGRectZero) {}
    explicit JQDragableView(CGRect frame);

    bool dragable() const { return dragable_; }
    void setDragable(bool v) { dragable_ = v; }
    std::shared_ptr<JQDragableViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQDragableViewDelegate>& d) { delegate_ = d; }
    CGPoint beginLocation() const { return beginLocation_; }
    CGPoint beginTouch() const { return beginTouch_; }

    // The allowed area in superview coordinates; subclasses may override.
    virtual CGPoint leftTopPoint() const { return CGPointZero; }
    virtual CGPoint rightBottomPoint() const;
    CGPoint dragableLeftTopPoint() const { return leftTopPoint(); }
    CGPoint dragableRightBottomPoint() const { return rightBottomPoint(); }

    // Glides to the dock of the mode (0.3 s).
    void adjustToDockWithPoint(CGPoint point, JQDragableDockMode location);

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    CGPoint touchPoint(const UITouchSet& touches) const;
    bool dragable_ = true;
    std::weak_ptr<JQDragableViewDelegate> delegate_;
    CGPoint beginLocation_{};
    CGPoint beginTouch_{};
};
