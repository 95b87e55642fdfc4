/*
 * Checks the digest, Base64, hex, XOR and AES helpers against published vectors, hand-worked bytes
 * and round trips. Text and raw bytes both travel as std::string or Bytes, and a nil answer
 * appears as std::nullopt, so the tables keep "no result" apart from "empty result". Later groups
 * lean on earlier ones: the header tests undo Base64 before undoing the XOR, and the AES tests
 * build and print their blocks with the hex helpers. A broken codec can therefore show up as
 * failures further down. No state is shared between the tests.
 */
#include "JQFoundation/NSData+JQEncode.h"
#include "JQFoundation/NSString+JQEncode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the characters unchanged, embedded zeros included, so the byte-taking functions can be
// fed the same input as the text-taking ones.
Bytes bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// ------------------------------------------------------------------ MD5

TEST(MD5Test, MatchesRFC1321SuiteInLowerCase) {
    // The last two inputs need two 64-byte MD5 blocks: 62 characters plus the 9 bytes of mandatory
    // padding and length come to 71, and 80 characters exceed one block by themselves. The shorter
    // inputs fit in one.
    const std::pair<std::string, std::string> cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : cases) {
        EXPECT_EQ(MD5(input), digest) << input;
        EXPECT_EQ(jq_dataToMd5(bytesOf(input)), digest) << input;
    }
}

// The two entry points differ on purpose-built empty input: text answers nil before hashing, while
// data gives the digest of zero bytes. Callers that switch from one to the other must handle that
// difference.
TEST(MD5Test, EmptyTextIsNilButEmptyDataHasADigest) {
    EXPECT_EQ(MD5(""), std::nullopt);
    EXPECT_EQ(jq_dataToMd5({}), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5Test, TextIsHashedUpToItsFirstZeroCharacter) {
    // The explicit length 7 keeps "def" in the string; building it from the literal alone would
    // already stop at the zero. The expected value is the digest of "abc".
    EXPECT_EQ(MD5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
    // This string has length 2, so it is not empty and does not answer nil, yet nothing precedes
    // its zero. The result is the digest of zero bytes.
    EXPECT_EQ(MD5(std::string("\0x", 2)), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(MD5Test, TextWithoutUTF8FormGivesEmptyString) {
    // 0xFF and 0xFE occur nowhere in valid UTF-8. The answer is a present but empty string, a
    // third outcome beside nil and a digest.
    EXPECT_EQ(MD5("\xff\xfe"), std::string());
    EXPECT_EQ(MD5("\xed\xa0\x80"), std::string());  // an encoded lone surrogate
    // A valid three-byte character is hashed as its UTF-8 bytes, so text and data agree.
    EXPECT_EQ(MD5("\xe4\xbd\xa0"), jq_dataToMd5(bytesOf("\xe4\xbd\xa0")));
}

// --------------------------------------------------------------- Base64

const std::pair<std::string, std::string> kRFC4648[] = {
    {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

// Input lengths 1 to 6 pass twice through each padding form: two "=", one "=", none. Each pair
// goes through the byte and text overloads in both directions, so the variants cannot drift apart.
TEST(Base64Test, EncodesAndDecodesRFC4648Vectors) {
    for (const auto& [plain, encoded] : kRFC4648) {
        EXPECT_EQ(jq_toBase64EncodedString(bytesOf(plain)), encoded);
        EXPECT_EQ(jq_toBase64EncodedString(plain), encoded);
        EXPECT_EQ(NSData_jq_dataWithBase64EncodedString(encoded), bytesOf(plain));
        EXPECT_EQ(jq_toBase64DecodedString(encoded), plain);
        EXPECT_EQ(jq_toBase64DecodedData(encoded), bytesOf(plain));
    }
}

TEST(Base64Test, EmptyInputEncodesToNil) {
    // The argument types are spelled out to pick the overload; a bare {} would not say which is
    // meant.
    EXPECT_EQ(jq_toBase64EncodedString(Bytes{}), std::nullopt);
    EXPECT_EQ(jq_toBase64EncodedString(std::string()), std::nullopt);
}

// Lengths 1 to 4 cover each remainder modulo 3, 255 is exactly 85 groups and 256 leaves one byte
// over. Width 0 means no wrapping, 4 breaks after each full group and 76 gives long lines, so the
// decoder also has to pass over the breaks the encoder inserted.
TEST(Base64Test, EveryByteValueRoundTrips) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    for (size_t length : {1u, 2u, 3u, 4u, 255u, 256u}) {
        const Bytes input(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        for (unsigned long width : {0ul, 4ul, 76ul}) {
            auto encoded = jq_base64EncodedStringWithWrapWidth(input, width);
            // Stops the test here because the next line dereferences the optional.
            ASSERT_TRUE(encoded);
            EXPECT_EQ(NSData_jq_dataWithBase64EncodedString(*encoded), input) << length << " width " << width;
        }
    }
}

TEST(Base64Test, WrapsFullLinesWithCRLF) {
    struct Case {
        std::string input;
        unsigned long width;
        std::string expected;
    };
    // The width is rounded down to a multiple of 4, since a group is not split across lines. A
    // break follows a full line only when its last group is unpadded: "foo" at width 4 ends in CR
    // LF, while "f" also fills four characters but, being padded, gets none.
    const Case cases[] = {
        {"foo", 4, "Zm9v\r\n"},                    // a full last line still ends with CR LF
        {"foobar", 6, "Zm9v\r\nYmFy\r\n"},         // 6 rounds down to 4
        {"foobar", 3, "Zm9vYmFy"},                 // below 4: no wrapping
        {"foobarb", 8, "Zm9vYmFy\r\nYg=="},        // padded group never followed by a break
        {"foobarbaz", 8, "Zm9vYmFy\r\nYmF6"},      // partial last line: no break
        {"f", 4, "Zg=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(jq_base64EncodedStringWithWrapWidth(bytesOf(c.input), c.width), c.expected)
            << c.input << " width " << c.width;
        // The text overload must wrap just like the byte overload.
        EXPECT_EQ(jq_base64EncodedStringWithWrapWidth(c.input, c.width), c.expected);
    }
}

TEST(Base64Test, EveryWrappedLineHoldsExactlyWidthCharacters) {
    const Bytes input(100, 0xA5);
    // 100 bytes make 33 full groups and one padded group, 34 * 4 = 136 characters. At width 16
    // that is 8 full lines and a tail of 8 characters.
    const std::string encoded = jq_base64EncodedStringWithWrapWidth(input, 18).value();  // rounds to 16
    size_t start = 0;
    size_t fullLines = 0;
    // Moving start past the two-character break makes pos - start the bare line length. When no
    // break is left, start stands at the beginning of the tail, which the last check relies on.
    for (size_t pos; (pos = encoded.find("\r\n", start)) != std::string::npos; start = pos + 2) {
        EXPECT_EQ(pos - start, 16u);
        ++fullLines;
    }
    EXPECT_EQ(fullLines, 136u / 16u);  // 136 characters of Base64 for 100 bytes
    EXPECT_EQ(encoded.size() - start, 136u % 16u);
}

TEST(Base64Test, DecoderSkipsEverythingOutsideTheAlphabet) {
    EXPECT_EQ(NSData_jq_dataWithBase64EncodedString("Zm9v\r\nYmFy"), bytesOf("foobar"));
    EXPECT_EQ(NSData_jq_dataWithBase64EncodedString(" Zm 9v\t"), bytesOf("foo"));
    // The literal is split because a hex escape takes as many hex digits as follow: "\xa99" would
    // swallow the 9 meant as Base64.
    EXPECT_EQ(NSData_jq_dataWithBase64EncodedString("Zm\xc3\xa9" "9v"), bytesOf("foo"));  // non-ASCII skipped
    // Two characters carry 12 bits: one whole byte comes out and the 4 spare bits are dropped.
    // Three characters carry 18 bits, giving two bytes.
    EXPECT_EQ(NSData_jq_dataWithBase64EncodedString("Zg"), bytesOf("f"));               // padding optional
    EXPECT_EQ(NSData_jq_dataWithBase64EncodedString("Zm8"), bytesOf("fo"));
}

// Nil covers empty text, padding alone, skipped characters alone, and "Z", whose 6 bits do not
// fill a byte.
TEST(Base64Test, DecoderAnswersNilWhenNothingDecodes) {
    for (const std::string text : {"", "====", "\r\n", "Z"}) {
        EXPECT_EQ(NSData_jq_dataWithBase64EncodedString(text), std::nullopt) << text;
        EXPECT_EQ(NSString_jq_stringWithBase64EncodedString(text), std::nullopt) << text;
    }
}

TEST(Base64Test, StringDecoderRefusesBytesThatAreNotUTF8) {
    // "/" is 63 and "w" is 48, so the first 8 bits are all ones: 0xFF. The data decoder returns
    // that byte; the string decoder answers nil because it is not UTF-8.
    EXPECT_EQ(NSData_jq_dataWithBase64EncodedString("/w=="), Bytes{0xFF});
    EXPECT_EQ(NSString_jq_stringWithBase64EncodedString("/w=="), std::nullopt);
    EXPECT_EQ(NSString_jq_stringWithBase64EncodedString("5L2g5aW9"), "\xe4\xbd\xa0\xe5\xa5\xbd");
}

// ------------------------------------------------------------------ hex

TEST(HexTest, DataToHexIsUpperCase) {
    // Each byte gives two digits with leading zeros kept, which lets the decoders work in pairs.
    // Empty data gives an empty string here, not nil as in Base64.
    EXPECT_EQ(jq_toHexString(Bytes{0x0A, 0xFF, 0x00, 0x7B}), "0AFF007B");
    EXPECT_EQ(jq_toHexString(Bytes{}), "");
}

TEST(HexTest, StrictDecoder) {
    struct Case {
        std::string text;
        std::optional<Bytes> expected;
    };
    // Spaces go before the digits are paired, so " 0 a" reads as "0a". Empty text is valid and
    // gives no bytes; an odd count or a character that is not a hex digit rejects the whole text
    // instead of returning a part.
    const Case cases[] = {
        {"0a ff", Bytes{0x0A, 0xFF}},
        {"0AFF007B", Bytes{0x0A, 0xFF, 0x00, 0x7B}},
        {" 0 a", Bytes{0x0A}},
        {"", Bytes{}},
        {"0g", std::nullopt},     // a letter after f
        {"abc", std::nullopt},    // odd number of digits
        {"0x1f", std::nullopt},   // no prefix in the strict form
        {"0a\tff", std::nullopt}, // only spaces are removed
    };
    for (const auto& c : cases) EXPECT_EQ(NSData_jq_dataWithHexString(c.text), c.expected) << c.text;
}

TEST(HexTest, StrictDecoderInvertsDataToHex) {
    Bytes all(256);
    // Counts down from 255 to 0, so each byte value passes once through both directions.
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(255 - i);
    EXPECT_EQ(NSData_jq_dataWithHexString(jq_toHexString(all)), all);
}

TEST(HexTest, ScannerDecoderReadsPairsAndRepeatsUnreadablePairs) {
    struct Case {
        std::string text;
        std::optional<Bytes> expected;
    };
    // The text is cut into pairs and each is scanned into a value that keeps its previous content
    // when nothing can be read. In "01zz7f" the middle pair leaves 01 standing, and in "zz01" the
    // starting value 0 comes out. Only an odd length gives nil.
    const Case cases[] = {
        {"0aff", Bytes{0x0A, 0xFF}},
        {"0AfF", Bytes{0x0A, 0xFF}},
        {"zz01", Bytes{0x00, 0x01}},        // unreadable first pair: 0
        {"01zz7f", Bytes{0x01, 0x01, 0x7F}},// unreadable pair repeats the previous byte
        {" a", Bytes{0x0A}},                // leading blank skipped by the scanner
        {"a!", Bytes{0x0A}},                // scanning stops at the first non-digit
        {"", Bytes{}},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(NSData_dataWithString(c.text), c.expected) << c.text;
}

TEST(HexTest, ScannerDecoderAcceptsMoreThanSeventeenBytes) {
    // 64 digits make 32 bytes, each pair "ee" giving 0xEE.
    const std::string hex(64, 'e');
    EXPECT_EQ(NSData_dataWithString(hex), Bytes(32, 0xEE));
}

TEST(HexTest, HexToTextStopsAtZeroAndIgnoresLoneDigit) {
    // Bytes are decoded first, then read as text up to the first zero: "61006263" ends after "a".
    // A last digit without a partner is dropped, so "616" also gives "a". Bytes that are not
    // complete UTF-8 give nil, while no bytes give an empty string.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"61006263", "a"},
        {"616", "a"},
        {"6162", "ab"},
        {"e4bda0", "\xe4\xbd\xa0"},
        {"", ""},
        {"00", ""},
        {"ff", std::nullopt},
        {"e4bd", std::nullopt},  // a cut multi-byte sequence
    };
    for (const auto& [hex, text] : cases) EXPECT_EQ(NSData_jq_stringWithHexString(hex), text) << hex;
}

// ------------------------------------------------------------------ XOR

Bytes undoRunningXor(const Bytes& scrambled, uint8_t key) {
    // The encoder mixes each byte with the scrambled byte before it, and the first with the key.
    // Undoing it thus needs the previous scrambled byte, not the recovered one, which is why the
    // result goes to a separate buffer.
    Bytes out(scrambled.size());
    for (size_t i = 0; i < scrambled.size(); ++i) out[i] = scrambled[i] ^ (i == 0 ? key : scrambled[i - 1]);
    return out;
}

TEST(XorTest, RunningXorRewritesTheBufferInPlace) {
    Bytes data{0x01, 0x02};
    // 0x01 ^ 0x10 = 0x11, then 0x02 ^ 0x11 = 0x13. The returned reference is the caller's own
    // buffer, so the plain bytes are gone afterwards.
    Bytes& answered = NSData_jq_xorEncodeData(data, 0x10);
    EXPECT_EQ(&answered, &data);
    EXPECT_EQ(data, (Bytes{0x11, 0x13}));
}

TEST(XorTest, OnlyTheKeysLowByteCountsAndTheScrambleInverts) {
    const Bytes plain = bytesOf("running xor \x01\xff");
    Bytes a = plain, b = plain;
    NSData_jq_xorEncodeData(a, 0x10);
    // 0x7710 differs from 0x10 only above the low byte, so both buffers must match. The inequality
    // below rules out that they match merely because nothing was changed.
    NSData_jq_xorEncodeData(b, 0x7710);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, plain);
    EXPECT_EQ(undoRunningXor(a, 0x10), plain);
}

TEST(HeaderEncryptTest, ReaderWithTheSharedKeyRecoversTheText) {
    for (const std::string text : {"abc", "token=1; uid=42", "\xe4\xbd\xa0\xe5\xa5\xbd \xc3\xa9t\xc3\xa9"}) {
        const std::string header = jq_headerEncryptString(text);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The later substr(6) depends on it, "clips_" being six characters long.
        ASSERT_EQ(header.rfind("clips_", 0), 0u) << header;
        const auto scrambled = NSData_jq_dataWithBase64EncodedString(header.substr(6));
        ASSERT_TRUE(scrambled) << header;
        // The first byte is undone with the shared start key; from there on the scrambled bytes
        // themselves serve as keys.
        EXPECT_EQ(undoRunningXor(*scrambled, kJQHeaderEncryptStartKey), bytesOf(text));
    }
}

TEST(HeaderEncryptTest, KnownOutputAndEmptyText) {
    // 'a' ^ 0x5A = 0x3B, ^ 'b' = 0x59, ^ 'c' = 0x3A
    EXPECT_EQ(jq_headerEncryptString("abc"), "clips_" + jq_toBase64EncodedString(Bytes{0x3B, 0x59, 0x3A}).value());
    // The Base64 encoder answers nil for no bytes, yet the header is still a string: the bare
    // prefix.
    EXPECT_EQ(jq_headerEncryptString(""), "clips_");
}

// ------------------------------------------------------------------ AES

const std::string kKey = "000102030405060708090a0b0c0d0e0f";

TEST(AESTest, MatchesTheAES128KnownAnswerThenPadding) {
    const Bytes plain = *NSData_jq_dataWithHexString("00112233445566778899aabbccddeeff");
    const auto cipher = jq_AESEncryptWithKey(plain, kKey);
    ASSERT_TRUE(cipher);
    ASSERT_EQ(cipher->size(), 32u);  // a whole padding block follows a full block
    // Only the first 16 bytes have a published answer; the second block comes from the padding.
    EXPECT_EQ(jq_toHexString(Bytes(cipher->begin(), cipher->begin() + 16)), "69C4E0D86A7B0430D8CDB78070B4C55A");
}

TEST(AESTest, DecryptionInvertsEncryptionForEveryLength) {
    // The lengths lie around the block edges. Padding adds 1 to 16 bytes, so lengths 0 and 15 give
    // 16 bytes, 16 and 17 give 32, and 100 gives 112.
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 100u}) {
        Bytes plain(length);
        for (size_t i = 0; i < length; ++i) plain[i] = static_cast<uint8_t>(i * 7 + 3);
        const auto cipher = jq_AESEncryptWithKey(plain, kKey);
        ASSERT_TRUE(cipher) << length;
        EXPECT_EQ(cipher->size(), (length / 16 + 1) * 16);
        EXPECT_EQ(jq_AESDecryptWithKey(*cipher, kKey), plain) << length;
    }
}

TEST(AESTest, ShortKeyIsPaddedWithZeros) {
    const Bytes plain = bytesOf("short key");
    // "0102" stands for the two bytes 01 02, and the remaining 14 of the 16 key bytes are filled
    // with zeros.
    EXPECT_EQ(jq_AESEncryptWithKey(plain, "0102"), jq_AESEncryptWithKey(plain, "01020000000000000000000000000000"));
}

TEST(AESTest, WrongKeyDoesNotRecoverThePlainText) {
    const Bytes plain = bytesOf("the quick brown fox jumps over the lazy dog");
    const auto cipher = jq_AESEncryptWithKey(plain, kKey).value();
    const auto other = jq_AESDecryptWithKey(cipher, "ffeeddccbbaa99887766554433221100");
    // Decrypting with another key may give nil or unrelated bytes, and both pass. Wrapping plain
    // in an optional lets one comparison cover the two.
    EXPECT_NE(other, std::optional<Bytes>(plain));
}

TEST(AESTest, UnusableInputGivesNil) {
    const Bytes plain = bytesOf("x");
    EXPECT_EQ(jq_AESEncryptWithKey(plain, "012"), std::nullopt);                  // odd key text
    // 32 digits plus 2 make 17 key bytes: an overlong key is refused, not cut.
    EXPECT_EQ(jq_AESEncryptWithKey(plain, kKey + "10"), std::nullopt);            // more than 16 key bytes
    EXPECT_EQ(jq_AESDecryptWithKey(Bytes(15, 0x00), kKey), std::nullopt);         // not whole blocks
    // Even empty plain text encrypts to one block, so empty cipher text cannot come from the
    // encryptor and gives nil.
    EXPECT_EQ(jq_AESDecryptWithKey(Bytes{}, kKey), std::nullopt);
}

}  // namespace
