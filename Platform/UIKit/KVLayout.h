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

#include "UIKit/UIView.h"

enum class KVLayoutAttribute { Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY };
enum class KVLayoutRelation { Equal, LessThanOrEqual, GreaterThanOrEqual };

// One attribute of a view (or of its safe area).
struct KVLayoutAnchor {
    UIView* view = nullptr;
    std::weak_ptr<UIView> weakView;
    KVLayoutAttribute attribute = KVLayoutAttribute::Left;
    bool safeArea = false;
};

struct KVConstraint {
    KVLayoutAttribute firstAttribute = KVLayoutAttribute::Left;
    KVLayoutRelation relation = KVLayoutRelation::Equal;
    // No second item: a constant (sizes). superviewSecond: the first item's
    // superview at the time of solving.
    bool hasSecond = false;
    bool superviewSecond = false;
    UIView* second = nullptr;
    std::weak_ptr<UIView> weakSecond;  // when the view had an owner at the time
    KVLayoutAttribute secondAttribute = KVLayoutAttribute::Left;
    bool secondSafeArea = false;
    CGFloat multiplier = 1;
    CGFloat constant = 0;
    UILayoutPriority priority = UILayoutPriorityRequired;
};

// What a relation may be given.
struct KVLayoutTarget {
    enum class Kind { View, Anchor, Number, Size, Point, Superview, SafeArea };
    Kind kind = Kind::Number;
    UIView* view = nullptr;
    std::weak_ptr<UIView> weakView;
    KVLayoutAnchor anchor;
    CGFloat number = 0;
    CGSize size{};
    CGPoint point{};

    KVLayoutTarget(UIView* v);
    template <class T, class = std::enable_if_t<std::is_base_of_v<UIView, T>>>
    KVLayoutTarget(const std::shared_ptr<T>& v) : KVLayoutTarget(static_cast<UIView*>(v.get())) {
        weakView = v;
    }
    KVLayoutTarget(const KVLayoutAnchor& a) : kind(Kind::Anchor), anchor(a) {}
    KVLayoutTarget(double n) : kind(Kind::Number), number(n) {}
    KVLayoutTarget(int n) : kind(Kind::Number), number(n) {}
    KVLayoutTarget(CGSize s) : kind(Kind::Size), size(s) {}
    KVLayoutTarget(CGPoint p) : kind(Kind::Point), point(p) {}
    static KVLayoutTarget superview() {
        KVLayoutTarget t(0.0);
        t.kind = Kind::Superview;
        return t;
    }
};

class KVConstraintMaker;

// One attribute (or a group: edges, size, center) of the view being
// constrained. Each relation call adds constraints; offset, insets,
// multipliedBy and priority change the ones the last relation call added.
class KVConstraintBuilder {
public:
    KVConstraintBuilder(KVConstraintMaker* maker, std::vector<KVLayoutAttribute> attributes)
        : maker_(maker), attributes_(std::move(attributes)) {}

    KVConstraintBuilder& equalTo(const KVLayoutTarget& target);
    KVConstraintBuilder& lessThanOrEqualTo(const KVLayoutTarget& target);
    KVConstraintBuilder& greaterThanOrEqualTo(const KVLayoutTarget& target);
    KVConstraintBuilder& equalToSuperview() { return equalTo(KVLayoutTarget::superview()); }
    KVConstraintBuilder& lessThanOrEqualToSuperview() { return lessThanOrEqualTo(KVLayoutTarget::superview()); }
    KVConstraintBuilder& greaterThanOrEqualToSuperview() { return greaterThanOrEqualTo(KVLayoutTarget::superview()); }

    // Adds to every constant.
    KVConstraintBuilder& offset(CGFloat value);
    // Edges: moves each edge inwards (left, top +; right, bottom -).
    KVConstraintBuilder& insets(UIEdgeInsets insets);
    KVConstraintBuilder& inset(CGFloat value) { return insets(UIEdgeInsetsMake(value, value, value, value)); }
    KVConstraintBuilder& sizeOffset(CGSize offset);
    KVConstraintBuilder& centerOffset(CGPoint offset);
    KVConstraintBuilder& multipliedBy(CGFloat multiplier);
    KVConstraintBuilder& dividedBy(CGFloat divider) { return multipliedBy(divider != 0 ? 1 / divider : 1); }
    KVConstraintBuilder& priority(UILayoutPriority priority);
    KVConstraintBuilder& priorityLow() { return priority(UILayoutPriorityDefaultLow); }
    KVConstraintBuilder& priorityMedium() { return priority(500); }
    KVConstraintBuilder& priorityHigh() { return priority(UILayoutPriorityDefaultHigh); }

    // Further attributes constrained the same way: m.left.top().equalTo(view).offset(10).
    KVConstraintBuilder left() const { return with(KVLayoutAttribute::Left); }
    KVConstraintBuilder right() const { return with(KVLayoutAttribute::Right); }
    KVConstraintBuilder top() const { return with(KVLayoutAttribute::Top); }
    KVConstraintBuilder bottom() const { return with(KVLayoutAttribute::Bottom); }
    KVConstraintBuilder leading() const { return with(KVLayoutAttribute::Leading); }
    KVConstraintBuilder trailing() const { return with(KVLayoutAttribute::Trailing); }
    KVConstraintBuilder width() const { return with(KVLayoutAttribute::Width); }
    KVConstraintBuilder height() const { return with(KVLayoutAttribute::Height); }
    KVConstraintBuilder centerX() const { return with(KVLayoutAttribute::CenterX); }
    KVConstraintBuilder centerY() const { return with(KVLayoutAttribute::CenterY); }

private:
    KVConstraintBuilder with(KVLayoutAttribute attribute) const {
        KVConstraintBuilder b(maker_, attributes_);
        b.attributes_.push_back(attribute);
        return b;
    }
    KVConstraintBuilder& relate(KVLayoutRelation relation, const KVLayoutTarget& target);
    KVConstraintMaker* maker_;
    std::vector<KVLayoutAttribute> attributes_;
    std::vector<size_t> last_;
};

class KVConstraintMaker {
public:
    KVConstraintBuilder left{this, {KVLayoutAttribute::Left}};
    KVConstraintBuilder right{this, {KVLayoutAttribute::Right}};
    KVConstraintBuilder top{this, {KVLayoutAttribute::Top}};
    KVConstraintBuilder bottom{this, {KVLayoutAttribute::Bottom}};
    KVConstraintBuilder leading{this, {KVLayoutAttribute::Leading}};
    KVConstraintBuilder trailing{this, {KVLayoutAttribute::Trailing}};
    KVConstraintBuilder width{this, {KVLayoutAttribute::Width}};
    KVConstraintBuilder height{this, {KVLayoutAttribute::Height}};
    KVConstraintBuilder centerX{this, {KVLayoutAttribute::CenterX}};
    KVConstraintBuilder centerY{this, {KVLayoutAttribute::CenterY}};
    KVConstraintBuilder edges{this, {KVLayoutAttribute::Top, KVLayoutAttribute::Left, KVLayoutAttribute::Bottom,
                                     KVLayoutAttribute::Right}};
    KVConstraintBuilder size{this, {KVLayoutAttribute::Width, KVLayoutAttribute::Height}};
    KVConstraintBuilder center{this, {KVLayoutAttribute::CenterX, KVLayoutAttribute::CenterY}};

    std::vector<KVConstraint> constraints;
};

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
