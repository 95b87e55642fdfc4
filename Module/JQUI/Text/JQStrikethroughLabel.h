// A label that gives every single strike-through run of its attributed text
// a baseline offset before showing it, so the line is drawn through the
// text's middle even where no offset was set.
#pragma once

#include <optional>

#include "Graphics/NSAttributedString.h"
#include "UIKit/UILabel.h"

class JQStrikethroughLabel : public UILabel {
    OBJC_CLASS(JQStrikethroughLabel, UILabel)
public:
    JQStrikethroughLabel() = default;
    explicit JQStrikethroughLabel(CGRect frame) : UILabel(frame) {}

    // A copy in which each single strike-through run without one uniform
    // baseline offset gets offset 0; other runs are left alone.
    static std::optional<NSAttributedString> addBaselineOffsetOnStrikethroughRangeIfNecessary(
        const std::optional<NSAttributedString>& text);
};
