#include "JQFoundation/NSMutableAttributedString+JQUtil.h"

std::optional<NSMutableAttributedString> NSMutableAttributedString_jq_newWithString(
    const std::optional<std::string>& string, const std::optional<NSAttributes>& attributes) {
    if (!string) return std::nullopt;
    return NSMutableAttributedString(*string, attributes.value_or(NSAttributes{}));
}
