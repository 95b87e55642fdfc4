#include "JQFoundation/JQRegularExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>
#include <string_view>

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};

enum class Mode { Whole, Find };

bool run(const std::string& pattern, const std::string& text, Mode mode) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // A whole-text match is the pattern anchored at both ends.
    const uint32_t options = PCRE2_UTF | PCRE2_UCP | (mode == Mode::Whole ? PCRE2_ANCHORED | PCRE2_ENDANCHORED : 0);
    std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()),
                                                             pattern.size(), options, &error, &offset, nullptr));
    if (!code) return false;
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match) return false;
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, match.get(),
                               nullptr);
    return rc >= 0;  // invalid UTF-8 text is an error, hence no match
}

}  // namespace

bool JQRegexMatchesWhole(const std::string& pattern, const std::string& text) {
    return run(pattern, text, Mode::Whole);
}

bool JQRegexFind(const std::string& pattern, const std::string& text) { return run(pattern, text, Mode::Find); }

std::string JQRegexEscapedPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}/-#&~ ").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}
