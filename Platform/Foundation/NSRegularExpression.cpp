#include "Foundation/NSRegularExpression.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Foundation/NSString.h"
#include "Runtime/KVMisuse.h"

OBJC_REGISTER(NSRegularExpression);

namespace {

pcre2_code* codeOf(void* p) { return static_cast<pcre2_code*>(p); }

// Calls fn(start, end) in bytes for each match; stops when fn answers false.
template <class F>
void eachMatch(pcre2_code* code, std::string_view text, F&& fn) {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    PCRE2_SIZE offset = 0;
    while (offset <= text.size()) {
        const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, 0, data, nullptr);
        if (rc < 0) break;
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data);
        if (!fn(ovector[0], ovector[1])) break;
        offset = ovector[1];
        if (ovector[1] == ovector[0]) {
            // After an empty match the search goes on one character later: a
            // whole UTF-8 sequence, as a start inside one is refused.
            if (offset >= text.size()) break;
            ++offset;
            while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
        }
    }
    pcre2_match_data_free(data);
}

}  // namespace

NSRegularExpression::~NSRegularExpression() {
    if (code_) pcre2_code_free(codeOf(code_));
}

std::shared_ptr<NSRegularExpression> NSRegularExpression::make(const std::optional<std::string>& pattern,
                                                               unsigned options, NSErrorPtr* error,
                                                               bool classOperation) {
    if (!pattern) {
        objc::Misuse misuse{objc::MisuseFamily::RegularExpression};
        misuse.cls = class_();
        misuse.selector = classOperation ? "regularExpressionWithPattern:options:error:" : "initWithPattern:options:error:";
        misuse.detail = "初始化参数错误 pattern 不能为空";
        if (objc::reportMisuse(misuse)) return nullptr;
        throw objc::NSException(objc::NSInvalidArgumentException,
                                std::string("*** -[NSRegularExpression initWithPattern:options:error:]: nil argument"));
    }
    uint32_t flags = PCRE2_UTF | PCRE2_UCP;
    if (options & NSRegularExpressionCaseInsensitive) flags |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern->data()), pattern->size(), flags, &errorCode,
                                     &errorOffset, nullptr);
    if (!code) {
        NSErrorSet(error, NSError::errorWithDomain("NSCocoaErrorDomain", 2048));
        return nullptr;
    }
    auto expression = std::make_shared<NSRegularExpression>();
    expression->pattern_ = *pattern;
    expression->code_ = code;
    return expression;
}

std::shared_ptr<NSRegularExpression> NSRegularExpression::initWithPattern(const std::optional<std::string>& pattern,
                                                                          unsigned options, NSErrorPtr* error) {
    return make(pattern, options, error, false);
}

std::shared_ptr<NSRegularExpression> NSRegularExpression::regularExpressionWithPattern(
    const std::optional<std::string>& pattern, unsigned options, NSErrorPtr* error) {
    return make(pattern, options, error, true);
}

size_t NSRegularExpression::numberOfMatchesInString(std::string_view text) const {
    size_t n = 0;
    eachMatch(codeOf(code_), text, [&](size_t, size_t) {
        ++n;
        return true;
    });
    return n;
}

NSRange NSRegularExpression::rangeOfFirstMatchInString(std::string_view text) const {
    NSRange range = NSMakeRange(NSNotFound, 0);
    eachMatch(codeOf(code_), text, [&](size_t start, size_t end) {
        range = NSMakeRange(NSStringLength(text.substr(0, start)), NSStringLength(text.substr(start, end - start)));
        return false;
    });
    return range;
}

bool NSRegularExpression::kvMatchesWholeString(std::string_view text) const {
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(codeOf(code_), nullptr);
    if (!data) return false;
    const int rc = pcre2_match(codeOf(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                               PCRE2_ANCHORED | PCRE2_ENDANCHORED, data, nullptr);
    pcre2_match_data_free(data);
    return rc >= 0;
}
