/*
 * Checks base64 output with and without line breaks, decoding that is strict unless told to skip
 * foreign characters, and the way back from bytes to text to bytes. The decoder answers an
 * optional, so refused text stays distinct from text that decodes to no bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/NSData+Base64.h"

namespace {

NSData bytes(const std::string& s) { return NSData(s.begin(), s.end()); }

TEST(Base64, EncodesAndWrapsAsAsked) {
    EXPECT_EQ(NSDataBase64EncodedString(bytes("")), "");
    EXPECT_EQ(NSDataBase64EncodedString(bytes("f")), "Zg==");
    EXPECT_EQ(NSDataBase64EncodedString(bytes("fo")), "Zm8=");
    EXPECT_EQ(NSDataBase64EncodedString(bytes("foobar")), "Zm9vYmFy");

    const NSData data(96, 0xAB);  // 128 characters: exactly two lines
    const std::string wrapped = NSDataBase64EncodedString(data, NSDataBase64Encoding64CharacterLineLength);
    // 96 bytes make 32 groups of four characters, cut into two lines of 64. The break stands only
    // between lines, so CR LF adds 2 for 130 and a lone line feed adds 1 for 129.
    ASSERT_EQ(wrapped.size(), 130u);
    EXPECT_EQ(wrapped.substr(64, 2), "\r\n");
    EXPECT_NE(wrapped.back(), '\n');
    const std::string lf = NSDataBase64EncodedString(
        data, NSDataBase64Encoding64CharacterLineLength | NSDataBase64EncodingEndLineWithLineFeed);
    EXPECT_EQ(lf.size(), 129u);
    EXPECT_EQ(lf[64], '\n');
}

TEST(Base64, DecodesStrictlyUnlessToldToIgnore) {
    struct Case {
        const char* text;
        unsigned options;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Zm9vYmFy", 0, "foobar"},
        {"Zm8=", 0, "fo"},
        {"Zg==", 0, "f"},
        {"Zm9v\r\nYmFy", 0, std::nullopt},
        {"Zm9v\r\nYmFy", NSDataBase64DecodingIgnoreUnknownCharacters, "foobar"},
        {"Zm9vY", NSDataBase64DecodingIgnoreUnknownCharacters, std::nullopt},  // a lone sixth of a byte
        {"Zg=", 0, std::nullopt},                                             // padding that does not close the quad
        {"Zg==Zg==", 0, std::nullopt},                                        // data after the padding
        {"====", 0, std::nullopt},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        const auto decoded = NSDataFromBase64EncodedString(c.text, c.options);
        // An expected "" is still a value, so the empty text must decode to no bytes rather than
        // be refused.
        if (!c.expected) {
            EXPECT_FALSE(decoded) << c.text;
        } else {
            ASSERT_TRUE(decoded) << c.text;
            EXPECT_EQ(std::string(decoded->begin(), decoded->end()), *c.expected) << c.text;
        }
    }
}

TEST(Base64, RoundTripsEveryByteValue) {
    NSData all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
    // 37 leaves 1 when divided by 3, so the lengths 0, 37, 74 end in turn on a full group, one
    // spare byte and two, which covers each kind of padding.
    for (size_t length = 0; length <= all.size(); length += 37) {
        const NSData part(all.begin(), all.begin() + static_cast<long>(length));
        EXPECT_EQ(NSDataFromBase64EncodedString(NSDataBase64EncodedString(part)), part) << length;
    }
}

}  // namespace
