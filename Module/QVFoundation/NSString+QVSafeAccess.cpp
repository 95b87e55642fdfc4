/*
 * Checks the arguments of string operations before carrying them out on UTF-8 text that is indexed
 * in UTF-16 units. The reading calls test the index or range against the UTF-16 length and then
 * use the plain NSString functions. The editing calls that take a position convert the whole text
 * to UTF-16, change it there and convert it back, leaving the caller's string untouched until the
 * checks have passed. Appending and replacing the whole text need no position and work on the
 * UTF-8 bytes directly.
 */
#include "QVFoundation/NSString+QVSafeAccess.h"

#include "Foundation/NSString.h"
#include "QVFoundation/QVSafeAccessDetail.h"

namespace {

// The text's UTF-16 units and back.
std::u16string units(const std::string& text) { return NSStringToUTF16(text); }

}  // namespace

// ------------------------------------------------------------------ NSString

char16_t qv_safe_characterAtIndex(const std::string& text, size_t index) {
    if (index >= NSStringLength(text)) return 0;
    return NSStringCharacterAtIndex(text, index);
}

std::optional<std::string> qv_safe_substringFromIndex(const std::string& text, size_t index) {
    // For "abc" index 2 gives "c", while index 3 is refused, so an empty text has no valid index
    // at all.
    if (index >= NSStringLength(text)) return std::nullopt;
    return NSStringSubstringFromIndex(text, index);
}

std::optional<std::string> qv_safe_substringToIndex(const std::string& text, size_t index) {
    if (index >= NSStringLength(text)) return std::nullopt;
    return NSStringSubstringToIndex(text, index);
}

std::optional<std::string> qv_safe_substringWithRange(const std::string& text, NSRange range) {
    // fits compares the length with what remains after the location instead of adding the two, so
    // a huge length cannot wrap round. With 5 units {3, 2} and {5, 0} fit, {3, 3} does not.
    if (!qv_safe_detail::fits(range, NSStringLength(text))) return std::nullopt;
    return NSStringSubstringWithRange(text, range.location, range.length);
}

bool qv_safe_hasPrefix(const std::string& text, const QVStringArgument& prefix) {
    return prefix.get() && NSStringHasPrefix(text, *prefix.get());
}

bool qv_safe_hasSuffix(const std::string& text, const QVStringArgument& suffix) {
    return suffix.get() && NSStringHasSuffix(text, *suffix.get());
}

NSRange qv_safe_rangeOfString(const std::string& text, const QVStringArgument& other) {
    if (!other.get()) return NSMakeRange(0, 0);
    const std::u16string haystack = units(text);
    const std::u16string needle = units(*other.get());
    // find would report an empty needle at 0, giving the same {0, 0} as a refused argument.
    if (needle.empty()) return NSMakeRange(NSNotFound, 0);
    const size_t at = haystack.find(needle);
    if (at == std::u16string::npos) return NSMakeRange(NSNotFound, 0);
    // Both numbers are UTF-16 units: "b" in "a😀b" is at 3, because the emoji takes two.
    return NSMakeRange(at, needle.size());
}

std::string qv_safe_stringByAppendingString(const std::string& text, const QVStringArgument& other) {
    if (!other.get()) return text;
    return text + *other.get();
}

// ------------------------------------------------------------------ NSMutableString

void qv_safe_replaceCharactersInRange(std::string& text, NSRange range, const QVStringArgument& replacement) {
    if (!replacement.get()) return;
    std::u16string all = units(text);
    if (!qv_safe_detail::fits(range, all.size())) return;
    all.replace(range.location, range.length, units(*replacement.get()));
    text = NSStringFromUTF16(all);
}

void qv_safe_insertString(std::string& text, const QVStringArgument& inserted, size_t index) {
    if (!inserted.get()) return;
    std::u16string all = units(text);
    // An index equal to the length is allowed here and appends, unlike in the substring calls.
    if (index > all.size()) return;
    all.insert(index, units(*inserted.get()));
    text = NSStringFromUTF16(all);
}

void qv_safe_deleteCharactersInRange(std::string& text, NSRange range) {
    std::u16string all = units(text);
    if (!qv_safe_detail::fits(range, all.size())) return;
    if (range.length == 0) return;  // passed on: deleting nothing changes nothing
    all.erase(range.location, range.length);
    text = NSStringFromUTF16(all);
}

void qv_safe_appendString(std::string& text, const QVStringArgument& appended) {
    if (appended.get()) text += *appended.get();
}

void qv_safe_setString(std::string& text, const QVStringArgument& replacement) {
    if (replacement.get()) text = *replacement.get();
}
