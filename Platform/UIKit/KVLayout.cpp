/*
 * Edits the list of constraints stored on a view; the solving happens later, in the superview's
 * layout pass. Making and updating run the caller's block on a fresh maker, then move what it
 * collected into the list. Edits end by requesting that pass.
 */
#include "UIKit/KVLayout.h"

#include <algorithm>

namespace KVLayout {

namespace {
// The superview is marked because its pass solves this view's constraints.
void changed(UIView* view) {
    if (!view) return;
    view->setNeedsLayout();
    if (auto* sup = view->kvSuperview()) sup->setNeedsLayout();
}

// Constant and priority are left out, as these are what update() changes.
bool sameRelation(const KVConstraint& a, const KVConstraint& b) {
    return a.firstAttribute == b.firstAttribute && a.relation == b.relation && a.hasSecond == b.hasSecond &&
           a.superviewSecond == b.superviewSecond && a.second == b.second && a.secondAttribute == b.secondAttribute &&
           a.secondSafeArea == b.secondSafeArea && a.multiplier == b.multiplier;
}
}  // namespace

void make(UIView* view, const std::function<void(KVConstraintMaker&)>& block) {
    if (!view || !block) return;
    KVConstraintMaker maker;
    block(maker);
    for (auto& c : maker.constraints) view->kvConstraints().push_back(std::make_shared<KVConstraint>(std::move(c)));
    changed(view);
}

void update(UIView* view, const std::function<void(KVConstraintMaker&)>& block) {
    if (!view || !block) return;
    KVConstraintMaker maker;
    block(maker);
    auto& list = view->kvConstraints();
    for (auto& c : maker.constraints) {
        // Also finds constraints added earlier in this loop, so of two matching ones in a block
        // the last sets the constant.
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& old) { return sameRelation(*old, c); });
        if (it != list.end()) {
            (*it)->constant = c.constant;
            (*it)->priority = c.priority;
        } else {
            list.push_back(std::make_shared<KVConstraint>(std::move(c)));
        }
    }
    changed(view);
}

void remake(UIView* view, const std::function<void(KVConstraintMaker&)>& block) {
    if (!view) return;
    view->kvConstraints().clear();
    make(view, block);
    // Needed when the block is empty: make() then returns early, but the cleared list still calls
    // for a layout.
    changed(view);
}

void remove(UIView* view) {
    if (!view) return;
    view->kvConstraints().clear();
    changed(view);
}

KVLayoutAnchor anchor(UIView* view, KVLayoutAttribute attribute, bool safeArea) {
    KVLayoutAnchor a;
    a.view = view;
    // Stays empty for a view that no shared_ptr owns, leaving only the raw pointer.
    if (view) a.weakView = std::dynamic_pointer_cast<UIView>(view->weak_from_this().lock());
    a.attribute = attribute;
    a.safeArea = safeArea;
    return a;
}

KVLayoutTarget safeArea(UIView* view) {
    KVLayoutTarget t(view);
    t.kind = KVLayoutTarget::Kind::SafeArea;
    return t;
}

const std::vector<std::shared_ptr<KVConstraint>>& constraints(const UIView* view) {
    // Lets a null view return a reference too.
    static const std::vector<std::shared_ptr<KVConstraint>> none;
    return view ? view->kvConstraints() : none;
}

}  // namespace KVLayout
