// Regular expressions (PCRE2 in UTF mode with Unicode properties, so that
// \d, \s and \w know every script as the platform's do). Creating one from a nil pattern
// raises NSInvalidArgumentException as the platform's does, unless an
// installed guard (Runtime/KVMisuse.h) takes the misuse over: then nil. A
// pattern that does not compile is not a misuse: nil and an error.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSRange.h"
#include "Runtime/Runtime.h"

// The platform's option bits; the pattern syntax also takes the platform's
// "\uhhhh" escapes.
enum NSRegularExpressionOptions : unsigned {
    NSRegularExpressionCaseInsensitive = 1u << 0,
    NSRegularExpressionDotMatchesLineSeparators = 1u << 3,
    NSRegularExpressionAnchorsMatchLines = 1u << 4,
    NSRegularExpressionUseUnicodeWordBoundaries = 1u << 6,
};

class NSRegularExpression : public NSObject {
    OBJC_CLASS(NSRegularExpression, NSObject)
public:
    NSRegularExpression() = default;
    ~NSRegularExpression() override;

    // initWithPattern:options:error:
    static std::shared_ptr<NSRegularExpression> initWithPattern(const std::optional<std::string>& pattern,
                                                                unsigned options = 0, NSErrorPtr* error = nullptr);
    // regularExpressionWithPattern:options:error:
    static std::shared_ptr<NSRegularExpression> regularExpressionWithPattern(const std::optional<std::string>& pattern,
                                                                             unsigned options = 0,
                                                                             NSErrorPtr* error = nullptr);

    const std::string& pattern() const { return pattern_; }
    size_t numberOfMatchesInString(std::string_view text) const;
    // The first match, in UTF-16 units; {NSNotFound, 0} when none.
    NSRange rangeOfFirstMatchInString(std::string_view text) const;
    // The ranges (UTF-16 units) of every match in the UTF-16 text, in order.
    // Unpaired surrogates match as U+FFFD and keep their own unit.
    std::vector<NSRange> matchesInString(const std::u16string& text) const;
    // Whether the pattern matches the whole text (a "SELF MATCHES" test).
    // Text that is not UTF-8 matches nothing.
    bool kvMatchesWholeString(std::string_view text) const;

private:
    static std::shared_ptr<NSRegularExpression> make(const std::optional<std::string>& pattern, unsigned options,
                                                     NSErrorPtr* error, bool classOperation);
    std::string pattern_;
    void* code_ = nullptr;  // pcre2_code_8
};
