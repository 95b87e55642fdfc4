/*
 * Maps encoding constants to charset names and converts text to and from bytes in those encodings
 * through ICU. The table kKnown drives everything: an encoding without a row there answers nullopt
 * or false. Conversions pass through UTF-16, ICU's own form, and run each ICU call twice, first to
 * learn the size and then to fill the buffer. They are strict both ways, so one character or byte
 * that cannot be converted fails the whole call and no partial result is given.
 */
#include "Foundation/NSStringEncoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct Known {
    NSStringEncoding encoding;
    // Must be lower case, as NSStringEncodingFromIANACharSetName compares it with a lowered name.
    const char* iana;  // the name the platform gives
    const char* icu;   // the converter that does it
    // False for UTF-16 and UTF-32, where an ASCII character takes more than one byte, and for
    // ISO-2022-JP, where after an escape sequence bytes in the ASCII range stand for Japanese
    // characters.
    bool asciiCompatible;
};

// Searched from the top with the first hit winning, so the order of rows matters where ICU treats
// two names as the same converter.
constexpr Known kKnown[] = {
    {NSASCIIStringEncoding, "us-ascii", "US-ASCII", true},
    {NSJapaneseEUCStringEncoding, "euc-jp", "EUC-JP", true},
    {NSUTF8StringEncoding, "utf-8", "UTF-8", true},
    {NSISOLatin1StringEncoding, "iso-8859-1", "ISO-8859-1", true},
    {NSShiftJISStringEncoding, "shift_jis", "Shift_JIS", true},
    {NSISOLatin2StringEncoding, "iso-8859-2", "ISO-8859-2", true},
    {NSUnicodeStringEncoding, "utf-16", "UTF-16", false},
    {NSWindowsCP1251StringEncoding, "windows-1251", "windows-1251", true},
    {NSWindowsCP1252StringEncoding, "windows-1252", "windows-1252", true},
    {NSWindowsCP1253StringEncoding, "windows-1253", "windows-1253", true},
    {NSWindowsCP1254StringEncoding, "windows-1254", "windows-1254", true},
    {NSWindowsCP1250StringEncoding, "windows-1250", "windows-1250", true},
    {NSISO2022JPStringEncoding, "iso-2022-jp", "ISO-2022-JP", false},
    {NSMacOSRomanStringEncoding, "macintosh", "macintosh", true},
    {NSUTF16BigEndianStringEncoding, "utf-16be", "UTF-16BE", false},
    {NSUTF16LittleEndianStringEncoding, "utf-16le", "UTF-16LE", false},
    {NSUTF32StringEncoding, "utf-32", "UTF-32", false},
    {NSUTF32BigEndianStringEncoding, "utf-32be", "UTF-32BE", false},
    {NSUTF32LittleEndianStringEncoding, "utf-32le", "UTF-32LE", false},
    {NSGB18030StringEncoding, "gb18030", "GB18030", true},
    {NSGBKStringEncoding, "gbk", "GBK", true},
    {NSGB2312StringEncoding, "gb2312", "GB2312", true},
    {NSBig5StringEncoding, "big5", "Big5", true},
    {NSKoreanEUCStringEncoding, "euc-kr", "EUC-KR", true},
};

const Known* find(NSStringEncoding encoding) {
    for (const Known& k : kKnown)
        if (k.encoding == encoding) return &k;
    return nullptr;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // above 0x7F may be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Closes the ICU converter when its owner goes, so the early returns below need no cleanup.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first character or byte it cannot take
// (ICU's default would write a substitute and go on).
Converter strictConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name, &status));
    // ICU warnings are negative and do not count as failure here; only positive codes do.
    if (U_FAILURE(status)) return nullptr;
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // One check serves both callback calls, as ICU functions do nothing once status holds a
    // failure.
    return U_FAILURE(status) ? nullptr : std::move(converter);
}

// Answers nullopt for malformed UTF-8, which u_strFromUTF8 reports as an error instead of
// replacing it.
std::optional<std::u16string> utf16FromUTF8(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), &status);
    // With no buffer given, the overflow error is the expected outcome and length is then valid.
    // Empty text gives length 0 without that error.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string out(static_cast<size_t>(length), u'\0');
    // Has to be cleared, or the second call would see the old overflow error and return at once.
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminator; ICU answers that with a warning, which is not a
    // failure.
    u_strFromUTF8(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::string> NSStringEncodingIANACharSetName(NSStringEncoding encoding) {
    const Known* k = find(encoding);
    return k ? std::optional<std::string>(k->iana) : std::nullopt;
}

// Tries the platform's own names first, then lets ICU resolve the name as an alias and looks for
// the row with the same converter. A charset that ICU knows but the table lacks still answers
// nullopt.
std::optional<NSStringEncoding> NSStringEncodingFromIANACharSetName(std::string_view name) {
    const std::string wanted = lower(name);
    if (wanted.empty()) return std::nullopt;
    for (const Known& k : kKnown)
        if (wanted == k.iana) return k.encoding;
    // Other names of the same converters ("utf8", "latin1", "x-gbk", "cp936"…).
    UErrorCode status = U_ZERO_ERROR;
    const char* canonical = ucnv_getCanonicalName(wanted.c_str(), "IANA", &status);
    if (U_FAILURE(status) || !canonical) {
        // A name that is not an IANA alias may still be known to ICU under another standard; alias
        // 0 is the converter's own name.
        status = U_ZERO_ERROR;
        canonical = ucnv_getAlias(wanted.c_str(), 0, &status);
    }
    if (U_FAILURE(status) || !canonical) return std::nullopt;
    for (const Known& k : kKnown) {
        status = U_ZERO_ERROR;
        // ucnv_compareNames ignores case, hyphens, underscores and spaces, so "UTF8" and "utf-8"
        // are equal to it.
        if (ucnv_compareNames(canonical, k.icu) == 0 || ucnv_compareNames(canonical, k.iana) == 0) return k.encoding;
        // ICU may call a converter by a name unlike both columns, so the row's own ICU name is
        // looked up and compared as well.
        const char* own = ucnv_getAlias(k.icu, 0, &status);
        if (U_SUCCESS(status) && own && ucnv_compareNames(canonical, own) == 0) return k.encoding;
    }
    return std::nullopt;
}

bool NSStringEncodingIsASCIICompatible(NSStringEncoding encoding) {
    const Known* k = find(encoding);
    return k && k->asciiCompatible;
}

// Gives nullopt when the text is malformed or holds a character the encoding lacks, such as "é" in
// US-ASCII.
std::optional<NSData> NSStringDataUsingEncoding(std::string_view text, NSStringEncoding encoding) {
    const Known* k = find(encoding);
    if (!k) return std::nullopt;
    auto utf16 = utf16FromUTF8(text);
    if (!utf16) return std::nullopt;
    // Comes after the conversion on purpose: that has shown the bytes to be valid UTF-8, and they
    // can be returned unchanged.
    if (encoding == NSUTF8StringEncoding) return NSData(text.begin(), text.end());
    Converter converter = strictConverter(k->icu);
    if (!converter) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = ucnv_fromUChars(converter.get(), nullptr, 0, utf16->data(),
                                           static_cast<int32_t>(utf16->size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    // The extra unit is room for the terminator; written does not count it, so it stays out of the
    // result.
    std::vector<char> out(static_cast<size_t>(needed) + 1);
    status = U_ZERO_ERROR;
    // Puts the converter back in its starting state, so that nothing from the measuring pass
    // carries over into the output.
    ucnv_resetFromUnicode(converter.get());
    const int32_t written = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()),
                                            utf16->data(), static_cast<int32_t>(utf16->size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    return NSData(out.begin(), out.begin() + written);
}

// Decodes in two stages, bytes to UTF-16 and then UTF-16 to UTF-8, each measured before it is
// filled. UTF-8 input takes the same path, so malformed bytes are refused there too.
std::optional<std::string> NSStringFromDataInEncoding(const NSData& data, NSStringEncoding encoding) {
    const Known* k = find(encoding);
    if (!k) return std::nullopt;
    Converter converter = strictConverter(k->icu);
    if (!converter) return std::nullopt;
    const char* bytes = reinterpret_cast<const char*>(data.data());
    UErrorCode status = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(converter.get(), nullptr, 0, bytes, static_cast<int32_t>(data.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::u16string utf16(static_cast<size_t>(units) + 1, u'\0');
    status = U_ZERO_ERROR;
    ucnv_resetToUnicode(converter.get());
    ucnv_toUChars(converter.get(), utf16.data(), static_cast<int32_t>(utf16.size()), bytes,
                  static_cast<int32_t>(data.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;
    // Drops the place kept for the terminator, leaving only the decoded units.
    utf16.resize(static_cast<size_t>(units));
    int32_t length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &length, utf16.data(), units, &status);
    // An unpaired surrogate is an error for u_strToUTF8, so it would give nullopt and not a
    // replacement character.
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<size_t>(length), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), length, nullptr, utf16.data(), units, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return out;
}
