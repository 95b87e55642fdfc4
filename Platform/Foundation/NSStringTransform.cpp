/*
 * Runs the ICU transliterator of the given identifier over UTF-8 text: the text is converted to
 * ICU's UTF-16 string, rewritten in place and converted back.
 */
#include "Foundation/NSStringTransform.h"

#include <memory>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include "Foundation/NSString.h"

std::optional<std::string> NSStringApplyingTransform(std::string_view text, const std::string& transform,
                                                     bool reverse) {
    // ICU's fromUTF8 replaces malformed bytes with U+FFFD instead of failing, so bad input has to
    // be refused here.
    if (!NSStringIsValidUTF8(text)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(transform), reverse ? UTRANS_REVERSE : UTRANS_FORWARD, status));
    if (U_FAILURE(status) || !transliterator) return std::nullopt;
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    transliterator->transliterate(value);
    std::string out;
    value.toUTF8String(out);
    return out;
}
