// The builder behind one attribute (or group) of a constraint block.
#pragma once

#include <vector>

#include "UIKit/KVConstraint.h"
#include "UIKit/KVLayoutTarget.h"
#include "UIKit/UIView.h"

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
