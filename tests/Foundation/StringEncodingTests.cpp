// String encodings: names both ways, and text written in and read from them.
#include <gtest/gtest.h>

#include "Foundation/NSStringEncoding.h"

namespace {

// The word "none" cannot be confused with real output, because n and o are not hex digits. Empty
// data gives an empty string instead.
std::string hexOf(const std::optional<NSData>& data) {
    if (!data) return "none";
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : *data) {
        // The high half comes first, so 0xe4 is written as "e4".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// A literal passed here is measured up to its first zero byte, so bytes that include a zero need a
// view built with an explicit length.
NSData rawBytes(std::string_view text) { return NSData(text.begin(), text.end()); }

TEST(StringEncoding, TextInEachEncodingAndBack) {
    // The expected hex also fixes byte order and the lack of a byte-order mark. For U+4E2D the
    // little-endian row has 2d4e and the big-endian row 4e2d, with nothing before the first
    // character. In GB18030 the emoji takes four bytes after the two of the character before it.
    struct Case {
        NSStringEncoding encoding;
        std::string text;
        std::string expected;  // hex of the bytes, "none" when the text has no form there
    } cases[] = {
        {NSUTF8StringEncoding, "中a", "e4b8ad61"},
        {NSGBKStringEncoding, "中文", "d6d0cec4"},
        {NSGB18030StringEncoding, "中😀", "d6d09439fc36"},
        {NSBig5StringEncoding, "中", "a4a4"},
        {NSShiftJISStringEncoding, "日本", "93fa967b"},
        {NSISOLatin1StringEncoding, "café", "636166e9"},
        {NSISOLatin1StringEncoding, "中", "none"},
        {NSASCIIStringEncoding, "é", "none"},
        {NSWindowsCP1252StringEncoding, "€", "80"},
        {NSUTF16LittleEndianStringEncoding, "a中", "61002d4e"},
        {NSUTF16BigEndianStringEncoding, "a中", "00614e2d"},
        {NSUTF32BigEndianStringEncoding, "a", "00000061"},
        {NSUTF8StringEncoding, std::string("\xff", 1), "none"},  // not UTF-8 to begin with
        {999, "a", "none"},                                     // unknown encoding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.encoding));
        const auto data = NSStringDataUsingEncoding(c.text, c.encoding);
        EXPECT_EQ(hexOf(data), c.expected);
        // Rows without bytes have nothing to read back. For the others, decoding must return the
        // original UTF-8 text exactly.
        if (data) EXPECT_EQ(NSStringFromDataInEncoding(*data, c.encoding), c.text) << "round trip";
    }
}

TEST(StringEncoding, BytesNotValidInTheEncodingAreRefused) {
    EXPECT_EQ(NSStringFromDataInEncoding(rawBytes("\xff\xfe\xfd"), NSUTF8StringEncoding), std::nullopt);
    // In Shift JIS 0x81 opens a two-byte character, and the second byte is missing.
    EXPECT_EQ(NSStringFromDataInEncoding(rawBytes("\x81"), NSShiftJISStringEncoding), std::nullopt);
    EXPECT_EQ(NSStringFromDataInEncoding(rawBytes("abc"), 999), std::nullopt);
    // The letter t is not a hex digit, so it ends the first escape and the literal holds three
    // bytes. Latin-1 maps each byte to one character, and the result is UTF-8, where each é takes
    // two bytes.
    EXPECT_EQ(NSStringFromDataInEncoding(rawBytes("\xe9t\xe9"), NSISOLatin1StringEncoding), "été");
}

TEST(StringEncoding, IANANamesBothWays) {
    struct Case {
        std::string name;
        std::optional<NSStringEncoding> encoding;
    } cases[] = {
        {"utf-8", NSUTF8StringEncoding},  {"UTF-8", NSUTF8StringEncoding},   {"utf8", NSUTF8StringEncoding},
        {"GBK", NSGBKStringEncoding},     {"gb18030", NSGB18030StringEncoding}, {"latin1", NSISOLatin1StringEncoding},
        {"ISO-8859-1", NSISOLatin1StringEncoding}, {"Shift_JIS", NSShiftJISStringEncoding},
        {"utf-16le", NSUTF16LittleEndianStringEncoding}, {"us-ascii", NSASCIIStringEncoding},
        {"", std::nullopt},               {"no-such-charset", std::nullopt},
    };
    // Lookup ignores case and knows aliases such as "utf8" and "latin1"; an empty or unknown name
    // gives nullopt, not a default encoding.
    for (const Case& c : cases) EXPECT_EQ(NSStringEncodingFromIANACharSetName(c.name), c.encoding) << c.name;

    // The exact spelling of these names is left open; what counts is that the name given out leads
    // back to the same encoding.
    for (NSStringEncoding encoding : {NSUTF8StringEncoding, NSGBKStringEncoding, NSISOLatin1StringEncoding,
                                      NSUTF16BigEndianStringEncoding, NSBig5StringEncoding}) {
        auto name = NSStringEncodingIANACharSetName(encoding);
        ASSERT_TRUE(name) << encoding;
        EXPECT_EQ(NSStringEncodingFromIANACharSetName(*name), encoding) << *name;
    }
    // Of the several spellings accepted for UTF-8, this one is given out.
    EXPECT_EQ(NSStringEncodingIANACharSetName(NSUTF8StringEncoding), "utf-8");
    EXPECT_EQ(NSStringEncodingIANACharSetName(999), std::nullopt);
    // ASCII text has the same bytes in GBK, while UTF-16 spends two bytes on each such letter. An
    // unknown encoding answers false.
    EXPECT_TRUE(NSStringEncodingIsASCIICompatible(NSGBKStringEncoding));
    EXPECT_FALSE(NSStringEncodingIsASCIICompatible(NSUTF16StringEncoding));
    EXPECT_FALSE(NSStringEncodingIsASCIICompatible(999));
}

}  // namespace
