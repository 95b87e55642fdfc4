// The constraint solver: each axis of each view solved separately, the
// constraints applied in priority order, run in the superview's layout pass.
#include "UIKit/KVLayout.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSLog.h"
#include "UIKit/UIKitInternal.h"

namespace {

// Tolerance for comparisons; clip() scales it up with the value compared.
constexpr CGFloat kEps = 1e-7;
// Bounds the starting region, so it is a finite polygon even before a constraint applies.
constexpr CGFloat kBig = 1e6;

// A convex region of (position, size) for one axis of one view.
using Poly = std::vector<CGPoint>;  // x: position (min edge), y: size

CGFloat evaluate(CGFloat a, CGFloat b, CGPoint p) { return a * p.x + b * p.y; }

// Keeps the part where a*pos + b*size <= v (>= when `greater`).
Poly clip(const Poly& poly, CGFloat a, CGFloat b, CGFloat v, bool greater) {
    // The tolerance grows with v: for 375 it is 0.0000375. Without it, a vertex computed to lie on
    // the line could be dropped by rounding, and the second cut of clipEqual could come out empty.
    auto inside = [&](CGPoint p) {
        const CGFloat f = evaluate(a, b, p);
        const CGFloat tol = kEps * std::max<CGFloat>(1, std::fabs(v));
        return greater ? f >= v - tol : f <= v + tol;
    };
    Poly out;
    const size_t n = poly.size();
    // Walks the closed outline: corners inside are kept, and an edge that changes sides adds its
    // crossing point. The modulo joins the last corner to the first.
    for (size_t i = 0; i < n; ++i) {
        const CGPoint cur = poly[i];
        const CGPoint next = poly[(i + 1) % n];
        const bool ci = inside(cur);
        const bool ni = inside(next);
        if (ci) out.push_back(cur);
        if (ci != ni) {
            const CGFloat fc = evaluate(a, b, cur);
            const CGFloat fn = evaluate(a, b, next);
            if (std::fabs(fn - fc) > 0) {
                // Interpolates to the point where the expression equals v: from 0 to 1000 with v
                // at 375, t is 0.375.
                const CGFloat t = (v - fc) / (fn - fc);
                out.push_back(CGPointMake(cur.x + (next.x - cur.x) * t, cur.y + (next.y - cur.y) * t));
            }
        }
    }
    // Drop repeated points.
    Poly unique;
    for (const auto& p : out) {
        if (unique.empty() || std::hypot(p.x - unique.back().x, p.y - unique.back().y) > 1e-9) unique.push_back(p);
    }
    // The outline is a ring, so its last point can repeat the first. A region shrunk to a segment
    // is walked both ways and gives its crossing twice.
    if (unique.size() > 1 && std::hypot(unique.front().x - unique.back().x, unique.front().y - unique.back().y) <= 1e-9) {
        unique.pop_back();
    }
    return unique;
}

// Two opposite cuts leave just the part on the line, an edge or a point; the result is empty when
// the line misses the region.
Poly clipEqual(const Poly& poly, CGFloat a, CGFloat b, CGFloat v) {
    return clip(clip(poly, a, b, v, false), a, b, v, true);
}

// A linear expression over a convex region has its extremes at corners, so checking these is
// enough.
void range(const Poly& poly, CGFloat a, CGFloat b, CGFloat& lo, CGFloat& hi) {
    // Starts beyond anything reachable: the starting region gives at most 2e6, for position plus
    // size.
    lo = kBig * 4;
    hi = -kBig * 4;
    for (const auto& p : poly) {
        const CGFloat f = evaluate(a, b, p);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
}

// One constraint as a * position + b * size against a value. A right edge equal to 360 becomes a =
// 1, b = 1, value = 360.
struct Row {
    CGFloat a = 0, b = 0;  // coefficients of position and size
    KVLayoutRelation relation = KVLayoutRelation::Equal;
    CGFloat value = 0;
    UILayoutPriority priority = UILayoutPriorityRequired;
};

// Narrows the region by one row. What earlier rows fixed stays fixed, which is why the caller
// sorts by priority. A required row that cannot hold is skipped and sets `conflict`, leaving later
// rows a region to work in.
void apply(Poly& poly, const Row& r, bool& conflict) {
    const bool required = r.priority >= UILayoutPriorityRequired;
    CGFloat lo, hi;
    range(poly, r.a, r.b, lo, hi);
    switch (r.relation) {
        case KVLayoutRelation::Equal: {
            if (required) {
                Poly next = clipEqual(poly, r.a, r.b, r.value);
                if (next.empty()) {
                    conflict = true;
                } else {
                    poly = std::move(next);
                }
            } else {
                // An optional equality moves to the nearest reachable value: if the width can only
                // be 0 to 300, a wish for 500 gives 300 and no conflict.
                poly = clipEqual(poly, r.a, r.b, std::clamp(r.value, lo, hi));
            }
            break;
        }
        case KVLayoutRelation::LessThanOrEqual:
        case KVLayoutRelation::GreaterThanOrEqual: {
            const bool greater = r.relation == KVLayoutRelation::GreaterThanOrEqual;
            // At least one point must satisfy the row, so ">=" looks at the largest reachable
            // value and "<=" at the smallest.
            const bool satisfiable = greater ? hi >= r.value - kEps : lo <= r.value + kEps;
            if (satisfiable) {
                poly = clip(poly, r.a, r.b, r.value, greater);
            } else if (required) {
                conflict = true;
            } else {
                // Pins the region to its closest end, so rows of lower priority cannot move it
                // away again.
                poly = clipEqual(poly, r.a, r.b, greater ? hi : lo);
            }
            break;
        }
    }
}

enum class Axis { H, V };

// The default covers top, bottom, height and centerY.
bool onAxis(KVLayoutAttribute a, Axis axis) {
    switch (a) {
        case KVLayoutAttribute::Left:
        case KVLayoutAttribute::Right:
        case KVLayoutAttribute::Leading:
        case KVLayoutAttribute::Trailing:
        case KVLayoutAttribute::Width:
        case KVLayoutAttribute::CenterX: return axis == Axis::H;
        default: return axis == Axis::V;
    }
}

// Coefficients of an attribute in (position, size).
void coefficients(KVLayoutAttribute a, CGFloat& pa, CGFloat& pb) {
    // Right is position + size, centre is position + half the size: at 10 with width 40 they are
    // 50 and 30. Leading and trailing count as left and right whatever the text direction.
    switch (a) {
        case KVLayoutAttribute::Left:
        case KVLayoutAttribute::Leading:
        case KVLayoutAttribute::Top: pa = 1; pb = 0; return;
        case KVLayoutAttribute::Right:
        case KVLayoutAttribute::Trailing:
        case KVLayoutAttribute::Bottom: pa = 1; pb = 1; return;
        case KVLayoutAttribute::CenterX:
        case KVLayoutAttribute::CenterY: pa = 1; pb = 0.5; return;
        case KVLayoutAttribute::Width:
        case KVLayoutAttribute::Height: pa = 0; pb = 1; return;
    }
}

CGFloat attributeOf(CGRect r, KVLayoutAttribute a) {
    switch (a) {
        case KVLayoutAttribute::Left:
        case KVLayoutAttribute::Leading: return CGRectGetMinX(r);
        case KVLayoutAttribute::Right:
        case KVLayoutAttribute::Trailing: return CGRectGetMaxX(r);
        case KVLayoutAttribute::Top: return CGRectGetMinY(r);
        case KVLayoutAttribute::Bottom: return CGRectGetMaxY(r);
        case KVLayoutAttribute::Width: return r.size.width;
        case KVLayoutAttribute::Height: return r.size.height;
        case KVLayoutAttribute::CenterX: return CGRectGetMidX(r);
        case KVLayoutAttribute::CenterY: return CGRectGetMidY(r);
    }
    return 0;
}

bool treeContains(const UIView* root, const UIView* wanted, int depth = 0) {
    if (root == wanted) return true;
    // Bounds the recursion; a view more than 65 levels below the root is not found.
    if (depth > 64) return false;
    for (const auto& sub : root->subviews()) {
        if (treeContains(sub.get(), wanted, depth + 1)) return true;
    }
    return false;
}

// The second item of a constraint, when it is still alive and in the same
// tree as the first (raw pointers are only followed once found there).
const UIView* resolveSecond(const KVConstraint& c, const UIView& first, const UIView& superview) {
    if (c.superviewSecond) return &superview;
    if (!c.hasSecond) return nullptr;
    if (!c.weakSecond.expired()) {
        auto strong = c.weakSecond.lock();
        return strong.get();
    }
    // An expired weak pointer either lost its view or never had one. Only one that never had an
    // owner is equivalent to an empty one in owner order, and only then is the raw pointer
    // considered; the address of a dead view might by now belong to another.
    if (c.weakSecond.owner_before(std::weak_ptr<UIView>{}) || std::weak_ptr<UIView>{}.owner_before(c.weakSecond)) {
        return nullptr;  // it had an owner and is gone
    }
    if (!c.second) return nullptr;
    // Tries the view itself and its ancestors before the costlier search of the whole tree.
    for (const UIView* v = &first; v; v = v->kvSuperview()) {
        if (v == c.second) return c.second;
    }
    // The search compares addresses and does not dereference c.second.
    const UIView* root = &superview;
    while (root->kvSuperview()) root = root->kvSuperview();
    return treeContains(root, c.second) ? c.second : nullptr;
}

// The rectangle of `view` (or its safe area) in the superview's coordinates.
CGRect referenceRect(const UIView& view, bool safeArea, const UIView& superview, const UIView& first,
                     CGRect firstFrame) {
    CGRect r;
    if (&view == &superview) {
        // Origin zero, not the bounds origin, so a scrolled superview does not shift its
        // constrained subviews.
        r = CGRectMake(0, 0, superview.bounds().size.width, superview.bounds().size.height);
    } else if (&view == &first) {
        // The frame being solved, not the one the view still has, so a constraint can refer to a
        // value found earlier in the same call.
        r = firstFrame;
    } else {
        r = view.convertRectToView(view.bounds(), &superview);
    }
    if (safeArea) r = UIEdgeInsetsInsetRect(r, view.safeAreaInsets());
    return r;
}

// `conflicted` is set when a required constraint could not hold.
CGRect solveView(UIView& view, UIView& superview, bool& conflicted) {
    const CGRect current = view.frame();
    CGRect result = current;
    // Horizontal comes first, so a height can follow the view's own new width: if the width is
    // solved as 100, a height of half the width becomes 50 in the same call.
    for (Axis axis : {Axis::H, Axis::V}) {
        std::vector<Row> rows;
        for (const auto& c : view.kvConstraints()) {
            if (!onAxis(c->firstAttribute, axis)) continue;
            Row row;
            coefficients(c->firstAttribute, row.a, row.b);
            row.relation = c->relation;
            row.priority = c->priority;
            // For a right edge equal to the superview's with offset -15, in a superview 375 wide,
            // the value is -15 + 1 * 375 = 360.
            CGFloat value = c->constant;
            if (c->hasSecond) {
                const UIView* second = resolveSecond(*c, view, superview);
                // A constraint whose second view is gone is left out and does not count as a
                // conflict.
                if (!second) continue;
                const CGRect r = referenceRect(*second, c->secondSafeArea, superview, view, result);
                value += c->multiplier * attributeOf(r, c->secondAttribute);
            }
            row.value = value;
            rows.push_back(row);
        }
        // An axis without usable constraints keeps its frame; the intrinsic size alone does not
        // resize it.
        if (rows.empty()) continue;
        const UILayoutConstraintAxis layoutAxis =
            axis == Axis::H ? UILayoutConstraintAxis::Horizontal : UILayoutConstraintAxis::Vertical;
        const CGSize intrinsic = view.intrinsicContentSize();
        const CGFloat own = axis == Axis::H ? intrinsic.width : intrinsic.height;
        // A negative value means no intrinsic size on this axis. Otherwise compression resistance
        // keeps the size from falling below it and hugging keeps it from growing above, each
        // competing at its own priority.
        if (own >= 0) {
            rows.push_back({0, 1, KVLayoutRelation::GreaterThanOrEqual, own,
                            view.contentCompressionResistancePriorityForAxis(layoutAxis)});
            rows.push_back({0, 1, KVLayoutRelation::LessThanOrEqual, own, view.contentHuggingPriorityForAxis(layoutAxis)});
        }
        // Stable, so among equal priorities the constraint added first wins and the intrinsic size
        // rows come last.
        std::stable_sort(rows.begin(), rows.end(), [](const Row& x, const Row& y) { return x.priority > y.priority; });
        Poly poly = {CGPointMake(-kBig, 0), CGPointMake(kBig, 0), CGPointMake(kBig, kBig), CGPointMake(-kBig, kBig)};
        bool conflict = false;
        for (const auto& row : rows) apply(poly, row, conflict);
        if (conflict) conflicted = true;
        // What is left undetermined keeps the current frame.
        const CGFloat pos = axis == Axis::H ? current.origin.x : current.origin.y;
        const CGFloat size = axis == Axis::H ? current.size.width : current.size.height;
        // These rows run after the sorted ones and give way to them. Size goes before position:
        // with only the right edge fixed at 360 and a frame at 10 of width 100, the width stays
        // 100 and the position becomes 260. The other order would stretch the view to 350.
        apply(poly, {0, 1, KVLayoutRelation::Equal, size, 1}, conflict);
        apply(poly, {1, 0, KVLayoutRelation::Equal, pos, 1}, conflict);
        CGPoint p{};
        // By now the region is a point, or a few points within the tolerance, and their mean is
        // the answer.
        for (const auto& v : poly) {
            p.x += v.x;
            p.y += v.y;
        }
        if (!poly.empty()) {
            p.x /= static_cast<CGFloat>(poly.size());
            p.y /= static_cast<CGFloat>(poly.size());
        } else {
            p = CGPointMake(pos, size);
        }
        // Whole device pixels, as the platform rounds.
        auto snap = [](CGFloat v) { return std::round(v * 1e6) / 1e6; };
        // Rounding is to a millionth of a point and does not use the screen scale; it removes the
        // noise of the cuts, so 125.0000004 becomes 125.
        if (axis == Axis::H) {
            result.origin.x = snap(p.x);
            result.size.width = snap(std::max<CGFloat>(0, p.y));
        } else {
            result.origin.y = snap(p.x);
            result.size.height = snap(std::max<CGFloat>(0, p.y));
        }
    }
    return result;
}

bool nearlyEqual(CGRect a, CGRect b) {
    return std::fabs(a.origin.x - b.origin.x) < 1e-6 && std::fabs(a.origin.y - b.origin.y) < 1e-6 &&
           std::fabs(a.size.width - b.size.width) < 1e-6 && std::fabs(a.size.height - b.size.height) < 1e-6;
}

}  // namespace

namespace kv::uikit {

namespace {
// A count, not a flag, so that scopes can nest; one per thread.
thread_local int trialLayouts = 0;
}  // namespace

TrialLayoutScope::TrialLayoutScope() {
    ++trialLayouts;
}
TrialLayoutScope::~TrialLayoutScope() {
    --trialLayouts;
}
bool TrialLayoutScope::active() {
    return trialLayouts > 0;
}

bool hasConstrainedSubviews(const UIView& view) {
    for (const auto& sub : view.subviews()) {
        if (!sub->kvConstraints().empty()) return true;
    }
    return false;
}

void solveConstraintsOfSubviews(UIView& view) {
    // Holds its own references, so the views stay alive and the loop stays valid if setFrame
    // changes the subviews.
    std::vector<std::shared_ptr<UIView>> constrained;
    for (const auto& sub : view.subviews()) {
        if (!sub->kvConstraints().empty()) constrained.push_back(sub);
    }
    if (constrained.empty()) return;
    // A view solved before a sibling it is tied to sees that sibling's old
    // frame: only the constraints that still cannot hold once the frames
    // have settled are reported, once a view and pass.
    std::vector<char> conflicted(constrained.size(), 0);
    // If A is tied to B but solved first, round one moves B, round two corrects A, and round three
    // finds no change and stops. The limit ends the loop for views that keep moving one another.
    for (int round = 0; round < 6; ++round) {
        bool changed = false;
        for (size_t i = 0; i < constrained.size(); ++i) {
            bool conflict = false;
            const CGRect frame = solveView(*constrained[i], view, conflict);
            // Overwritten each round, so a conflict that disappears as the frames settle is not
            // reported.
            conflicted[i] = conflict;
            if (!nearlyEqual(frame, constrained[i]->frame())) {
                // Applied at once, so views later in this round already see the new frame.
                constrained[i]->setFrame(frame);
                changed = true;
            }
        }
        if (!changed) break;
    }
    // A trial layout still sets frames; only the log lines are held back.
    if (TrialLayoutScope::active()) return;
    for (size_t i = 0; i < constrained.size(); ++i) {
        if (conflicted[i])
            NSLog("%s of %s; breaking one", kKVUnsatisfiableConstraintsMessage, constrained[i]->description().c_str());
    }
}

}  // namespace kv::uikit
