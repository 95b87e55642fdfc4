/*
 * Checks SM4 at three levels: the raw block cipher, the text class built on it, and the padding
 * helpers between the two. The block tests compare the C functions with a known vector and with
 * OpenSSL, which serves as an independent reference. The text tests follow a string through
 * padding, cipher and Base64 and back, then feed in bad keys, types and cipher texts that must
 * yield nothing. The tests share no state, but within one a key schedule must be set for its
 * direction before any block is processed.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Foundation/NSData+Base64.h"
#include "qvpaySdk/XQAlgorithmSM4.h"
#include "qvpaySdk/sm4.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads two digits per byte. The loop stops when either half of a pair is the terminator, so an
// odd last digit is dropped, and std::stoi throws if a pair doesn't start with a hex digit.
Bytes hex(const char* text) {
    Bytes out;
    for (size_t i = 0; text[i] && text[i + 1]; i += 2) out.push_back(static_cast<unsigned char>(std::stoi(std::string(text + i, 2), nullptr, 16)));
    return out;
}

// OpenSSL's SM4 over whole blocks, padding as asked.
Bytes opensslSM4(const EVP_CIPHER* cipher, bool encrypt, const Bytes& key, const Bytes* iv, const Bytes& in,
                 bool pad) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EXPECT_EQ(EVP_CipherInit_ex(ctx, cipher, nullptr, key.data(), iv ? iv->data() : nullptr, encrypt ? 1 : 0), 1);
    // With padding off, the input must be whole blocks or the final call fails.
    EVP_CIPHER_CTX_set_padding(ctx, pad ? 1 : 0);
    // Padding adds at most one block of 16 bytes, so 32 spare bytes are enough.
    Bytes out(in.size() + 32);
    int written = 0, last = 0;
    EXPECT_EQ(EVP_CipherUpdate(ctx, out.data(), &written, in.data(), static_cast<int>(in.size())), 1);
    // The final call continues where the update stopped. With padding on, 5 input bytes give
    // written 0 and last 16, while 16 input bytes give 16 and 16.
    EXPECT_EQ(EVP_CipherFinal_ex(ctx, out.data() + written, &last), 1);
    EVP_CIPHER_CTX_free(ctx);
    out.resize(static_cast<size_t>(written + last));
    return out;
}

Bytes randomBytes(size_t n) {
    Bytes b(n);
    if (n) RAND_bytes(b.data(), static_cast<int>(n));
    return b;
}

std::string asText(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(SM4Block, ReproducesTheStandardsExample) {
    const Bytes key = hex("0123456789abcdeffedcba9876543210");
    sm4_context ctx;
    sm4_setkey_enc(&ctx, key.data());
    unsigned char block[16];
    // The key doubles as the plain text here, which is why decryption below must give the key
    // back.
    sm4_crypt_ecb(&ctx, SM4_ENCRYPT, 16, key.data(), block);
    EXPECT_EQ(Bytes(block, block + 16), hex("681edf34d206965e86b3e94f536e4246"));

    // Decryption needs its own key schedule, so the context is set again before its direction
    // changes.
    sm4_setkey_dec(&ctx, key.data());
    sm4_crypt_ecb(&ctx, SM4_DECRYPT, 16, block, block);  // in place
    EXPECT_EQ(Bytes(block, block + 16), key);
}

TEST(SM4Block, MatchesOpenSSLOnRandomKeysAndTexts) {
    // The seed fixes just the lengths; keys, IVs and texts come from RAND_bytes and differ from
    // run to run.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 200; ++round) {
        const Bytes key = randomBytes(16);
        Bytes iv = randomBytes(16);
        // 1 to 40 whole blocks, 16 to 640 bytes, because the raw functions are compared without
        // padding.
        const Bytes plain = randomBytes(16 * (rng() % 40 + 1));

        sm4_context enc, dec;
        sm4_setkey_enc(&enc, key.data());
        sm4_setkey_dec(&dec, key.data());

        Bytes ecb(plain.size());
        sm4_crypt_ecb(&enc, SM4_ENCRYPT, plain.size(), plain.data(), ecb.data());
        ASSERT_EQ(ecb, opensslSM4(EVP_sm4_ecb(), true, key, nullptr, plain, false));

        // sm4_crypt_cbc overwrites the IV it is given, so it works on a copy; iv itself is needed
        // again for OpenSSL and for decryption.
        Bytes chain = iv;
        Bytes cbc(plain.size());
        sm4_crypt_cbc(&enc, SM4_ENCRYPT, plain.size(), chain.data(), plain.data(), cbc.data());
        ASSERT_EQ(cbc, opensslSM4(EVP_sm4_cbc(), true, key, &iv, plain, false));
        EXPECT_EQ(chain, Bytes(cbc.end() - 16, cbc.end()));  // the IV ends as the last cipher block

        Bytes back = cbc;
        chain = iv;
        // Input and output are the same buffer, so each cipher block has to be kept for chaining
        // before its plain text replaces it.
        sm4_crypt_cbc(&dec, SM4_DECRYPT, back.size(), chain.data(), back.data(), back.data());
        ASSERT_EQ(back, plain);

        // The text class: PKCS#7 and Base64 around the same cipher.
        const std::string text = asText(randomBytes(rng() % 100 + 1));
        const std::string keyText = asText(hex("30313233343536373839616263646566"));  // "0123456789abcdef"
        const Bytes keyBytes(keyText.begin(), keyText.end());
        const auto cipherText = XQAlgorithmSM4::encryptionWithSM4Key(keyText, text);
        ASSERT_TRUE(cipherText);
        // Texts of 48 bytes or more give Base64 with a line break inside, which this option skips.
        // The random text is rarely valid UTF-8, so the cipher bytes are compared rather than
        // decrypted through the text class.
        const auto decoded = NSDataFromBase64EncodedString(*cipherText, NSDataBase64DecodingIgnoreUnknownCharacters);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(Bytes(decoded->begin(), decoded->end()),
                  opensslSM4(EVP_sm4_ecb(), true, keyBytes, nullptr, Bytes(text.begin(), text.end()), true));
    }
}

TEST(SM4Text, CipherTextShapes) {
    const std::string key = "Kv0123456789abcd";
    struct Case {
        size_t textBytes;
        // 16 cipher bytes make 24 characters and 32 make 44; 64 make 88, plus two for the line
        // break, hence 90.
        size_t base64Length;
    };
    // 13 bytes (a millisecond time stamp) pad to one block; 16 gain a whole
    // block; 48 give 64 bytes, which wrap after 64 Base64 characters.
    for (const Case c : {Case{13, 24}, Case{16, 44}, Case{48, 90}}) {
        const std::string text(c.textBytes, '7');
        const auto cipher = XQAlgorithmSM4::encryptionWithSM4Key(key, text);
        ASSERT_TRUE(cipher);
        EXPECT_EQ(cipher->size(), c.base64Length) << c.textBytes;
        EXPECT_EQ(XQAlgorithmSM4::decryptionWithSM4Key(key, *cipher), text) << c.textBytes;
    }
    const auto stamp = XQAlgorithmSM4::encryptionWithSM4Key(key, "1766000000000");
    // 16 bytes are five groups of three and one byte over, so the last four characters end in two
    // padding signs, at 22 and 23.
    EXPECT_EQ(stamp->substr(22), "==");
    const auto wrapped = XQAlgorithmSM4::encryptionWithSM4Key(key, std::string(48, 'x'));
    EXPECT_EQ(wrapped->substr(64, 2), "\r\n");
    // The same text under the same key always gives the same ECB text.
    EXPECT_EQ(XQAlgorithmSM4::encryptionWithSM4Key(key, "1766000000000"), stamp);
}

TEST(SM4Text, RoundTripsThroughTheObjectInBothModes) {
    const auto ecb = XQAlgorithmSM4::ecbSM4WithKey("Kv0123456789abcd");
    const auto cbc = XQAlgorithmSM4::cbcSM4WithKey("Kv0123456789abcd", "iv0123456789abcd");
    // The explicit length 4 keeps the zero bytes, where a plain C string would end at the first
    // one.
    for (const std::string& text : {std::string("a"), std::string("订单 ¥199999.99"), std::string("a\0b\0", 4)}) {
        for (const auto& sm4 : {ecb, cbc}) {
            const auto cipher = sm4->encryption(text);
            ASSERT_TRUE(cipher);
            // Texts holding U+0000 come back whole.
            EXPECT_EQ(sm4->decryption(*cipher), text);
        }
    }
    // CBC mixes the IV into the first block, so even a one-block text differs between the modes
    // under the same key.
    EXPECT_NE(ecb->encryption("same"), cbc->encryption("same"));
}

TEST(SM4Text, AnswersNothingForBadInput) {
    const std::string key = "Kv0123456789abcd";
    const std::string good = *XQAlgorithmSM4::encryptionWithSM4Key(key, "hello");
    auto oddType = XQAlgorithmSM4::ecbSM4WithKey(key);
    // Key and cipher text stay valid, so the type alone can make both calls below answer nothing.
    oddType->type = 2;

    EXPECT_FALSE(XQAlgorithmSM4::encryptionWithSM4Key("Kv0123456789abc", "x"));    // 15 characters
    EXPECT_FALSE(XQAlgorithmSM4::encryptionWithSM4Key("Kv0123456789abcde", "x"));  // 17
    EXPECT_FALSE(XQAlgorithmSM4::encryptionWithSM4Key(key, ""));
    EXPECT_FALSE(XQAlgorithmSM4::encryptionWithSM4Key(key, "short iv", "x"));
    EXPECT_FALSE(oddType->encryption("x"));
    EXPECT_FALSE(oddType->decryption(good));
    EXPECT_FALSE(XQAlgorithmSM4::decryptionWithSM4Key(key, ""));
    EXPECT_FALSE(XQAlgorithmSM4::decryptionWithSM4Key(key, "not base64 at all!"));  // not whole blocks
    // "hello" gives 24 characters; the first 12 decode to 9 bytes, less than one block.
    EXPECT_FALSE(XQAlgorithmSM4::decryptionWithSM4Key(key, good.substr(0, 12)));     // truncated
    // Under another key the padding no longer checks out (or, rarely, the
    // bytes are not UTF-8): nothing, never garbage or a read past the end.
    int answered = 0;
    for (char c = 'a'; c <= 'z'; ++c) {
        if (XQAlgorithmSM4::decryptionWithSM4Key(std::string(15, 'k') + c, good)) ++answered;
    }
    // A wrong key leaves a last byte of 1, a valid pad, about once in 256 tries, so one chance
    // answer among the 26 keys is tolerated.
    EXPECT_LE(answered, 1);
}

TEST(SM4Padding, PadsEveryByteAndChecksThePadOnTheWayBack) {
    // The buffer comes from malloc and is passed by address because padding must enlarge it from 5
    // bytes; afterwards use and free the pointer as the call left it.
    auto* buffer = static_cast<unsigned char*>(std::malloc(5));
    std::memcpy(buffer, "a\0b\0c", 5);
    ASSERT_EQ(paddingForEncryption(&buffer, 5), 16u);
    EXPECT_EQ(std::memcmp(buffer, "a\0b\0c", 5), 0);
    // The pad value is the pad count: 16 - 5 = 11.
    for (int i = 5; i < 16; ++i) EXPECT_EQ(buffer[i], 11) << i;
    // A zero follows the padded data, outside the returned length, so the buffer holds at least 17
    // bytes.
    EXPECT_EQ(buffer[16], 0);
    size_t length = 16;
    EXPECT_EQ(unpaddingForDecryption(buffer, &length), 0);
    EXPECT_EQ(length, 5u);
    // Unpadding also puts a zero over the first pad byte, which was 11.
    EXPECT_EQ(buffer[5], 0);
    std::free(buffer);

    unsigned char* none = nullptr;
    EXPECT_EQ(paddingForEncryption(&none, 4), 0u);

    struct Case {
        Bytes data;
        int result;
        // The length after the call: shortened by the pad when accepted, unchanged when refused
        // with -1.
        size_t length;
    };
    const Case cases[] = {
        {Bytes(16, 16), 0, 0},                                     // a whole block of padding
        {{'x', 'y', 2, 2}, 0, 2},
        {{'x', 'y', 1, 2}, -1, 4},                                 // pad bytes that disagree
        {{'x', 'y', 'z', 0}, -1, 4},                               // a pad count of 0
        {{'x', 17}, -1, 2},                                        // more than a block
        {{5, 5, 5}, -1, 3},                                        // more than the data
    };
    for (const Case& c : cases) {
        // Unpadding writes into its buffer, so each case is run on a copy.
        Bytes data = c.data;
        size_t n = data.size();
        EXPECT_EQ(unpaddingForDecryption(data.data(), &n), c.result);
        EXPECT_EQ(n, c.length);
    }
    // With no data there is no last byte to take a pad count from, so the call must refuse before
    // reading the pointer.
    size_t zero = 0;
    EXPECT_EQ(unpaddingForDecryption(nullptr, &zero), -1);
}

}  // namespace
