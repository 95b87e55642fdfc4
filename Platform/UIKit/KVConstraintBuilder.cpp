/*
 * Turns each relation call into constraint records, one per attribute of the builder, and appends
 * them to the list owned by the maker. The positions of the new records are kept in last_, and the
 * modifiers edit the records through them. A relation must therefore come before its modifiers;
 * without one they change nothing. The maker must outlive the builder, which holds it by plain
 * pointer.
 */
#include "UIKit/KVConstraintBuilder.h"

#include "UIKit/KVConstraintMaker.h"

namespace {

bool isSizeAttribute(KVLayoutAttribute a) { return a == KVLayoutAttribute::Width || a == KVLayoutAttribute::Height; }

}  // namespace

KVConstraintBuilder& KVConstraintBuilder::relate(KVLayoutRelation relation, const KVLayoutTarget& target) {
    // A new relation starts a new group, so later modifiers no longer reach the records of an
    // earlier one.
    last_.clear();
    for (size_t i = 0; i < attributes_.size(); ++i) {
        const KVLayoutAttribute a = attributes_[i];
        KVConstraint c;
        c.firstAttribute = a;
        c.relation = relation;
        using K = KVLayoutTarget::Kind;
        switch (target.kind) {
            case K::View:
            case K::SafeArea:
                c.hasSecond = true;
                c.second = target.view;
                c.weakSecond = target.weakView;
                c.secondAttribute = a;
                c.secondSafeArea = target.kind == K::SafeArea;
                break;
            case K::Anchor:
                c.hasSecond = true;
                c.second = target.anchor.view;
                c.weakSecond = target.anchor.weakView;
                // Every attribute of the group is related to the anchor's single attribute,
                // whereas a plain view is matched attribute by attribute.
                c.secondAttribute = target.anchor.attribute;
                c.secondSafeArea = target.anchor.safeArea;
                break;
            case K::Superview:
                c.hasSecond = true;
                // `second` stays null, because the superview is looked up only at solving time.
                c.superviewSecond = true;
                c.secondAttribute = a;
                break;
            case K::Number:
            case K::Size:
            case K::Point: {
                CGFloat value = target.number;
                // One target serves a whole group: a size of 40 by 20 gives Width the constant 40
                // and Height 20.
                if (target.kind == K::Size) value = a == KVLayoutAttribute::Height ? target.size.height : target.size.width;
                if (target.kind == K::Point) value = a == KVLayoutAttribute::CenterY ? target.point.y : target.point.x;
                c.constant = value;
                // Width and Height keep hasSecond false, so the constant is the length itself.
                if (!isSizeAttribute(a)) {
                    // A position given as a number is relative to the superview.
                    c.hasSecond = true;
                    c.superviewSecond = true;
                    c.secondAttribute = a;
                }
                break;
            }
        }
        // Read before the push, the list's size is the index the new record will get. An index
        // stays right as the list grows.
        last_.push_back(maker_->constraints.size());
        maker_->constraints.push_back(c);
    }
    return *this;
}

KVConstraintBuilder& KVConstraintBuilder::equalTo(const KVLayoutTarget& t) { return relate(KVLayoutRelation::Equal, t); }
KVConstraintBuilder& KVConstraintBuilder::lessThanOrEqualTo(const KVLayoutTarget& t) {
    return relate(KVLayoutRelation::LessThanOrEqual, t);
}
KVConstraintBuilder& KVConstraintBuilder::greaterThanOrEqualTo(const KVLayoutTarget& t) {
    return relate(KVLayoutRelation::GreaterThanOrEqual, t);
}

KVConstraintBuilder& KVConstraintBuilder::offset(CGFloat value) {
    // Adds to what is there: equalTo(100).offset(5) gives 105, and repeated offsets accumulate.
    for (size_t i : last_) maker_->constraints[i].constant += value;
    return *this;
}

KVConstraintBuilder& KVConstraintBuilder::insets(UIEdgeInsets in) {
    for (size_t i : last_) {
        auto& c = maker_->constraints[i];
        // With 10 on every side, Left gains 10 and Right loses 10. Sizes and centres in the group
        // stay as they are.
        switch (c.firstAttribute) {
            case KVLayoutAttribute::Top: c.constant += in.top; break;
            case KVLayoutAttribute::Left:
            case KVLayoutAttribute::Leading: c.constant += in.left; break;
            case KVLayoutAttribute::Bottom: c.constant -= in.bottom; break;
            case KVLayoutAttribute::Right:
            case KVLayoutAttribute::Trailing: c.constant -= in.right; break;
            default: break;
        }
    }
    return *this;
}

KVConstraintBuilder& KVConstraintBuilder::sizeOffset(CGSize offset) {
    for (size_t i : last_) {
        auto& c = maker_->constraints[i];
        if (c.firstAttribute == KVLayoutAttribute::Width) c.constant += offset.width;
        if (c.firstAttribute == KVLayoutAttribute::Height) c.constant += offset.height;
    }
    return *this;
}

KVConstraintBuilder& KVConstraintBuilder::centerOffset(CGPoint offset) {
    for (size_t i : last_) {
        auto& c = maker_->constraints[i];
        if (c.firstAttribute == KVLayoutAttribute::CenterX) c.constant += offset.x;
        if (c.firstAttribute == KVLayoutAttribute::CenterY) c.constant += offset.y;
    }
    return *this;
}

KVConstraintBuilder& KVConstraintBuilder::multipliedBy(CGFloat multiplier) {
    // Replaces the factor instead of compounding it: 2 followed by 3 leaves 3. dividedBy(4)
    // arrives here as 0.25.
    for (size_t i : last_) maker_->constraints[i].multiplier = multiplier;
    return *this;
}

KVConstraintBuilder& KVConstraintBuilder::priority(UILayoutPriority p) {
    for (size_t i : last_) maker_->constraints[i].priority = p;
    return *this;
}
