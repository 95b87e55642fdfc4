// The object a constraint block is handed: one builder per attribute, and
// the constraints they make.
#pragma once

#include <vector>

#include "UIKit/KVConstraint.h"
#include "UIKit/KVConstraintBuilder.h"

// Each builder is constructed with this maker's address, so a maker should stay where it was made
// while its block runs; KVLayout passes it by reference for that reason.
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
    // Groups stand for several attributes at once: equalTo on `size` covers width and height.
    KVConstraintBuilder edges{this, {KVLayoutAttribute::Top, KVLayoutAttribute::Left, KVLayoutAttribute::Bottom,
                                     KVLayoutAttribute::Right}};
    KVConstraintBuilder size{this, {KVLayoutAttribute::Width, KVLayoutAttribute::Height}};
    KVConstraintBuilder center{this, {KVLayoutAttribute::CenterX, KVLayoutAttribute::CenterY}};

    // Declared after the builders and so constructed after them: a builder's constructor must not
    // touch it. KVLayout moves the entries out once the block returns.
    std::vector<KVConstraint> constraints;
};
