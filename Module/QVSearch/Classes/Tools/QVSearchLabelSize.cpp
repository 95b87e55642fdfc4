/*
 * Every overload fills in what its caller left out and ends in the one with a line limit, which
 * loads the shared label and asks it for its fitting size.
 */
#include "QVSearch/Classes/Tools/QVSearchLabelSize.h"

#include <limits>
#include <memory>

#include "JQStyle/UILabel+StyleSpec.h"
#include "UIKit/UILabel.h"

namespace {
// Never released: measurements may run until the process ends.
const std::shared_ptr<UILabel>& sharedLabel() {
    static auto* label = new std::shared_ptr<UILabel>(std::make_shared<UILabel>());
    return *label;
}
}  // namespace

CGSize QVSearchLabelSize::labelSizeWithStyleCode(const std::optional<std::string>& styleCode) {
    return labelSizeWithStyleCodeText(styleCode, std::string("澜岫"));
}

CGSize QVSearchLabelSize::labelSizeWithStyleCodeText(const std::optional<std::string>& styleCode,
                                                     const std::optional<std::string>& text) {
    // The largest CGFloat serves as "no limit" in both directions, so the width never forces a
    // line to wrap.
    const CGFloat unbounded = std::numeric_limits<CGFloat>::max();
    return labelSizeWithStyleCodeTextSizeNumberOfLines(styleCode, text, CGSizeMake(unbounded, unbounded), 0);
}

CGSize QVSearchLabelSize::labelSizeWithStyleCodeTextSize(const std::optional<std::string>& styleCode,
                                                         const std::optional<std::string>& text, CGSize size) {
    return labelSizeWithStyleCodeTextSizeNumberOfLines(styleCode, text, size, 0);
}

CGSize QVSearchLabelSize::labelSizeWithStyleCodeTextSizeNumberOfLines(const std::optional<std::string>& styleCode,
                                                                      const std::optional<std::string>& text,
                                                                      CGSize size, size_t numberOfLines) {
    const auto& label = sharedLabel();
    // Text, style and line limit are all set on each call because the label still carries those of
    // the previous measurement; skipping one would let it leak into this result. A missing text or
    // style code overwrites the old one with an empty string.
    label->setText(text.value_or(""));
    setStyleCode(label, styleCode.value_or(""));
    label->setNumberOfLines(numberOfLines);
    return label->sizeThatFits(size);
}
