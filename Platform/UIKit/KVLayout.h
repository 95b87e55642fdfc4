// Constraint layout: a compact builder for the relations screens put
// between views (edges, centres, sizes, offsets from the superview or from
// siblings, multipliers, priorities), solved by the superview's layout pass.
//
//   KVLayout::make(label, [&](KVConstraintMaker& m) {
//       m.left.equalTo(superview).offset(15);
//       m.right.bottom().equalTo(superview).offset(-15);  // several attributes at once
//       m.top.equalTo(KVLayout::bottom(icon)).offset(8);
//       m.right.lessThanOrEqualTo(superview).offset(-15);
//       m.size.equalTo(CGSizeMake(40, 40));
//   });
//
// Each constraint reads "first.attribute  relation  second.attribute *
// multiplier + constant". A number given where a position is expected means
// that position of the superview plus the number. The first item is the
// view the block was made for; the constraints live with it and are solved
// when its superview lays out: each axis of each view separately (position
// and size), the constraints applied in priority order (required ones must
// hold; an optional one that cannot hold comes as close as it can), with the
// view's intrinsic content size held by its hugging and compression
// resistance priorities. Views that depend on each other are solved again
// until their frames settle (a few rounds).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "UIKit/KVConstraint.h"
#include "UIKit/KVConstraintMaker.h"
#include "UIKit/KVLayoutAnchor.h"
#include "UIKit/KVLayoutTarget.h"
#include "UIKit/UIView.h"

// How a layout pass's log line for constraints that cannot all hold starts
// (the platform's words); the line names the view whose constraints broke.
inline constexpr const char* kKVUnsatisfiableConstraintsMessage = "Unable to simultaneously satisfy constraints";

namespace KVLayout {

// Adds the block's constraints to the view's.
void make(UIView* view, const std::function<void(KVConstraintMaker&)>& block);
// Changes the constant and priority of the view's constraints that match a
// new one (same attribute, relation, second item and attribute,
// multiplier); adds the others.
void update(UIView* view, const std::function<void(KVConstraintMaker&)>& block);
// Drops every constraint of the view, then makes the block's.
void remake(UIView* view, const std::function<void(KVConstraintMaker&)>& block);
void remove(UIView* view);

template <class T>
void make(const std::shared_ptr<T>& view, const std::function<void(KVConstraintMaker&)>& block) {
    make(static_cast<UIView*>(view.get()), block);
}
template <class T>
void update(const std::shared_ptr<T>& view, const std::function<void(KVConstraintMaker&)>& block) {
    update(static_cast<UIView*>(view.get()), block);
}
template <class T>
void remake(const std::shared_ptr<T>& view, const std::function<void(KVConstraintMaker&)>& block) {
    remake(static_cast<UIView*>(view.get()), block);
}
template <class T>
void remove(const std::shared_ptr<T>& view) {
    remove(static_cast<UIView*>(view.get()));
}

// Anchors of another view: m.top.equalTo(KVLayout::bottom(header)).
KVLayoutAnchor anchor(UIView* view, KVLayoutAttribute attribute, bool safeArea = false);
template <class T>
KVLayoutAnchor anchor(const std::shared_ptr<T>& view, KVLayoutAttribute attribute, bool safeArea = false) {
    KVLayoutAnchor a = anchor(static_cast<UIView*>(view.get()), attribute, safeArea);
    a.weakView = view;
    return a;
}
#define KV_LAYOUT_ANCHOR(name, attr, safe)                                                                 \
    inline KVLayoutAnchor name(UIView* v) { return anchor(v, KVLayoutAttribute::attr, safe); }             \
    template <class T>                                                                                     \
    KVLayoutAnchor name(const std::shared_ptr<T>& v) {                                                     \
        return anchor(v, KVLayoutAttribute::attr, safe);                                                   \
    }
KV_LAYOUT_ANCHOR(left, Left, false)
KV_LAYOUT_ANCHOR(right, Right, false)
KV_LAYOUT_ANCHOR(top, Top, false)
KV_LAYOUT_ANCHOR(bottom, Bottom, false)
KV_LAYOUT_ANCHOR(leading, Leading, false)
KV_LAYOUT_ANCHOR(trailing, Trailing, false)
KV_LAYOUT_ANCHOR(width, Width, false)
KV_LAYOUT_ANCHOR(height, Height, false)
KV_LAYOUT_ANCHOR(centerX, CenterX, false)
KV_LAYOUT_ANCHOR(centerY, CenterY, false)
KV_LAYOUT_ANCHOR(safeAreaTop, Top, true)
KV_LAYOUT_ANCHOR(safeAreaBottom, Bottom, true)
KV_LAYOUT_ANCHOR(safeAreaLeft, Left, true)
KV_LAYOUT_ANCHOR(safeAreaRight, Right, true)
#undef KV_LAYOUT_ANCHOR

// The safe area of a view, for whole groups: m.edges.equalTo(KVLayout::safeArea(view)).
KVLayoutTarget safeArea(UIView* view);
template <class T>
KVLayoutTarget safeArea(const std::shared_ptr<T>& view) {
    KVLayoutTarget t = safeArea(static_cast<UIView*>(view.get()));
    t.weakView = view;
    return t;
}

// The view's constraints (for inspection).
const std::vector<std::shared_ptr<KVConstraint>>& constraints(const UIView* view);

}  // namespace KVLayout
