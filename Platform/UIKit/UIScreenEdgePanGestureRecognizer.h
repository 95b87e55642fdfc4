// Screen-edge pan recognisers: a pan that starts at an edge of the window.
#pragma once

#include "UIKit/UIPanGestureRecognizer.h"

using UIRectEdge = unsigned;
inline constexpr UIRectEdge UIRectEdgeNone = 0;
inline constexpr UIRectEdge UIRectEdgeTop = 1u << 0;
inline constexpr UIRectEdge UIRectEdgeLeft = 1u << 1;
inline constexpr UIRectEdge UIRectEdgeBottom = 1u << 2;
inline constexpr UIRectEdge UIRectEdgeRight = 1u << 3;
inline constexpr UIRectEdge UIRectEdgeAll = 0xFu;

// A pan that begins only when the finger went down within 20 points of one
// of the window's given edges and moves away from it.
class UIScreenEdgePanGestureRecognizer : public UIPanGestureRecognizer {
    OBJC_CLASS(UIScreenEdgePanGestureRecognizer, UIPanGestureRecognizer)
public:
    using UIPanGestureRecognizer::UIPanGestureRecognizer;
    UIRectEdge edges() const { return edges_; }
    void setEdges(UIRectEdge edges) { edges_ = edges; }

    static constexpr CGFloat kEdgeWidth = 20;

protected:
    bool kvMovementMayBegin(CGPoint start, CGPoint delta) const override;

private:
    UIRectEdge edges_ = UIRectEdgeNone;
};
