/*
 * Implements SM4 with lookup tables built at compile time. A key set-up expands 16 key bytes into
 * 32 round keys, stored in the context in forward order for encryption and reversed for
 * decryption; the same block routine then serves both directions. The ECB and CBC functions walk a
 * buffer block by block with those keys, so a set-up must come first. The padding functions stand
 * apart: callers pad before encrypting and unpad after decrypting.
 */
#include "qvpaySdk/sm4.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t kSbox[256] = {
    0xd6, 0x90, 0xe9, 0xfe, 0xcc, 0xe1, 0x3d, 0xb7, 0x16, 0xb6, 0x14, 0xc2, 0x28, 0xfb, 0x2c, 0x05,
    0x2b, 0x67, 0x9a, 0x76, 0x2a, 0xbe, 0x04, 0xc3, 0xaa, 0x44, 0x13, 0x26, 0x49, 0x86, 0x06, 0x99,
    0x9c, 0x42, 0x50, 0xf4, 0x91, 0xef, 0x98, 0x7a, 0x33, 0x54, 0x0b, 0x43, 0xed, 0xcf, 0xac, 0x62,
    0xe4, 0xb3, 0x1c, 0xa9, 0xc9, 0x08, 0xe8, 0x95, 0x80, 0xdf, 0x94, 0xfa, 0x75, 0x8f, 0x3f, 0xa6,
    0x47, 0x07, 0xa7, 0xfc, 0xf3, 0x73, 0x17, 0xba, 0x83, 0x59, 0x3c, 0x19, 0xe6, 0x85, 0x4f, 0xa8,
    0x68, 0x6b, 0x81, 0xb2, 0x71, 0x64, 0xda, 0x8b, 0xf8, 0xeb, 0x0f, 0x4b, 0x70, 0x56, 0x9d, 0x35,
    0x1e, 0x24, 0x0e, 0x5e, 0x63, 0x58, 0xd1, 0xa2, 0x25, 0x22, 0x7c, 0x3b, 0x01, 0x21, 0x78, 0x87,
    0xd4, 0x00, 0x46, 0x57, 0x9f, 0xd3, 0x27, 0x52, 0x4c, 0x36, 0x02, 0xe7, 0xa0, 0xc4, 0xc8, 0x9e,
    0xea, 0xbf, 0x8a, 0xd2, 0x40, 0xc7, 0x38, 0xb5, 0xa3, 0xf7, 0xf2, 0xce, 0xf9, 0x61, 0x15, 0xa1,
    0xe0, 0xae, 0x5d, 0xa4, 0x9b, 0x34, 0x1a, 0x55, 0xad, 0x93, 0x32, 0x30, 0xf5, 0x8c, 0xb1, 0xe3,
    0x1d, 0xf6, 0xe2, 0x2e, 0x82, 0x66, 0xca, 0x60, 0xc0, 0x29, 0x23, 0xab, 0x0d, 0x53, 0x4e, 0x6f,
    0xd5, 0xdb, 0x37, 0x45, 0xde, 0xfd, 0x8e, 0x2f, 0x03, 0xff, 0x6a, 0x72, 0x6d, 0x6c, 0x5b, 0x51,
    0x8d, 0x1b, 0xaf, 0x92, 0xbb, 0xdd, 0xbc, 0x7f, 0x11, 0xd9, 0x5c, 0x41, 0x1f, 0x10, 0x5a, 0xd8,
    0x0a, 0xc1, 0x31, 0x88, 0xa5, 0xcd, 0x7b, 0xbd, 0x2d, 0x74, 0xd0, 0x12, 0xb8, 0xe5, 0xb4, 0xb0,
    0x89, 0x69, 0x97, 0x4a, 0x0c, 0x96, 0x77, 0x7e, 0x65, 0xb9, 0xf1, 0x09, 0xc5, 0x6e, 0xc6, 0x84,
    0x18, 0xf0, 0x7d, 0xec, 0x3a, 0xdc, 0x4d, 0x20, 0x79, 0xee, 0x5f, 0x3e, 0xd7, 0xcb, 0x39, 0x48,
};

constexpr uint32_t kFK[4] = {0xa3b1bac6, 0x56aa3350, 0x677d9197, 0xb27022dc};

// `n` must lie between 1 and 31; 0 or 32 would shift a 32-bit value by 32, which is undefined.
constexpr uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// The round function's linear layer applied to one S-box output byte in each
// byte position: a round is four table look-ups and three XORs.
struct RoundTables {
    std::array<uint32_t, 256> t[4];
};

// The linear layer is made only of rotations and XORs, so it can be worked out for one byte at a
// time and the results XORed. Table 0 serves the top byte; tables 1 to 3 hold the same words
// rotated right by 8, 16 and 24 bits for the lower bytes.
constexpr RoundTables makeRoundTables() {
    RoundTables tables{};
    for (int a = 0; a < 256; ++a) {
        const uint32_t b = uint32_t{kSbox[a]} << 24;
        const uint32_t l = b ^ rotl(b, 2) ^ rotl(b, 10) ^ rotl(b, 18) ^ rotl(b, 24);
        // k = 0 is handled apart because the formula would ask for a rotation by 32.
        for (int k = 0; k < 4; ++k) tables.t[k][a] = k == 0 ? l : rotl(l, 32 - 8 * k);
    }
    return tables;
}
constexpr RoundTables kT = makeRoundTables();

inline uint32_t roundT(uint32_t x) {
    return kT.t[0][x >> 24] ^ kT.t[1][(x >> 16) & 0xff] ^ kT.t[2][(x >> 8) & 0xff] ^ kT.t[3][x & 0xff];
}

// Uses the same S-box as the rounds but other rotations (13 and 23), so the round tables cannot be
// used here.
uint32_t keyScheduleT(uint32_t x) {
    const uint32_t b = (uint32_t{kSbox[x >> 24]} << 24) | (uint32_t{kSbox[(x >> 16) & 0xff]} << 16) |
                       (uint32_t{kSbox[(x >> 8) & 0xff]} << 8) | kSbox[x & 0xff];
    return b ^ rotl(b, 13) ^ rotl(b, 23);
}

// Reads big-endian whatever the machine's byte order; store32 is its counterpart.
inline uint32_t load32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

inline void store32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

void sm4_setkey(uint32_t sk[32], const unsigned char key[16]) {
    uint32_t k[4];
    for (int i = 0; i < 4; ++i) k[i] = load32(key + 4 * i) ^ kFK[i];
    for (int i = 0; i < 32; ++i) {
        uint32_t ck = 0;
        // Builds the round constant from the bytes (4i + j) * 7 mod 256: round 0 gives 0x00070e15,
        // round 1 gives 0x1c232a31, and round 9 wraps to 0xfc030a11.
        for (int j = 0; j < 4; ++j) ck = (ck << 8) | static_cast<uint32_t>(((4 * i + j) * 7) & 0xff);
        const uint32_t next = k[0] ^ keyScheduleT(k[1] ^ k[2] ^ k[3] ^ ck);
        sk[i] = next;
        // Slides the four-word window on, so each round key depends on the four words before it.
        k[0] = k[1];
        k[1] = k[2];
        k[2] = k[3];
        k[3] = next;
    }
}

// One block: 32 rounds, then the reverse transform. Safe in place.
inline void sm4_one_round(const uint32_t sk[32], const unsigned char* input, unsigned char* output) {
    uint32_t x0 = load32(input), x1 = load32(input + 4), x2 = load32(input + 8), x3 = load32(input + 12);
    for (int i = 0; i < 32; i += 4) {
        // Four rounds per pass: each updates the oldest word in place, which saves shifting the
        // words along. The order matters, as each line uses the results of those before it.
        x0 ^= roundT(x1 ^ x2 ^ x3 ^ sk[i]);
        x1 ^= roundT(x2 ^ x3 ^ x0 ^ sk[i + 1]);
        x2 ^= roundT(x3 ^ x0 ^ x1 ^ sk[i + 2]);
        x3 ^= roundT(x0 ^ x1 ^ x2 ^ sk[i + 3]);
    }
    // The words are written last to first. This is what lets the same routine undo itself when the
    // round keys are reversed.
    store32(output, x3);
    store32(output + 4, x2);
    store32(output + 8, x1);
    store32(output + 12, x0);
}

}  // namespace

extern "C" {

void sm4_setkey_enc(sm4_context* ctx, const unsigned char key[16]) {
    ctx->mode = SM4_ENCRYPT;
    sm4_setkey(ctx->sk, key);
}

void sm4_setkey_dec(sm4_context* ctx, const unsigned char key[16]) {
    ctx->mode = SM4_ENCRYPT;
    sm4_setkey(ctx->sk, key);
    // Sixteen swaps reverse all 32 keys, from 0 with 31 to 15 with 16; going on to 32 would swap
    // them back.
    for (int i = 0; i < 16; ++i) std::swap(ctx->sk[i], ctx->sk[31 - i]);
}

void sm4_crypt_ecb(sm4_context* ctx, int /*mode*/, size_t length, const unsigned char* input,
                   unsigned char* output) {
    // With a length of 40, blocks at 0 and 16 are processed and the last 8 bytes are left as they
    // are.
    for (size_t at = 0; at + 16 <= length; at += 16) sm4_one_round(ctx->sk, input + at, output + at);
}

void sm4_crypt_cbc(sm4_context* ctx, int mode, size_t length, unsigned char iv[16], const unsigned char* input,
                   unsigned char* output) {
    unsigned char block[16];
    if (mode == SM4_ENCRYPT) {
        for (size_t at = 0; at + 16 <= length; at += 16) {
            for (int i = 0; i < 16; ++i) block[i] = input[at + i] ^ iv[i];
            sm4_one_round(ctx->sk, block, output + at);
            // The cipher block just written masks the next plain block. Leaving it in `iv` also
            // lets a later call continue the chain.
            std::memcpy(iv, output + at, 16);
        }
        return;
    }
    unsigned char cipher[16];
    for (size_t at = 0; at + 16 <= length; at += 16) {
        std::memcpy(cipher, input + at, 16);  // the output may overwrite the input
        sm4_one_round(ctx->sk, cipher, block);
        for (int i = 0; i < 16; ++i) output[at + i] = block[i] ^ iv[i];
        // The next block is unmasked with this block's cipher text, taken from the saved copy
        // because an in-place call has already overwritten it.
        std::memcpy(iv, cipher, 16);
    }
}

size_t paddingForEncryption(unsigned char** buffer, size_t length) {
    if (buffer == nullptr || *buffer == nullptr || length == 0) return 0;
    // Runs from 1 to 16, never 0: length 5 gives 11, length 16 gives 16. The last byte is thus
    // always a pad count that unpadding can read.
    const size_t pad = 16 - length % 16;
    auto* padded = static_cast<unsigned char*>(std::calloc(length + pad + 1, 1));
    if (padded == nullptr) return 0;
    // Every byte is kept, zero bytes too: a text may hold U+0000.
    std::memcpy(padded, *buffer, length);
    std::memset(padded + length, static_cast<int>(pad), pad);
    // Freed only after the new buffer is filled, so a failed allocation leaves the caller's buffer
    // intact. Other pointers to the old buffer are invalid from here on.
    std::free(*buffer);
    *buffer = padded;
    return length + pad;
}

int unpaddingForDecryption(unsigned char* buffer, size_t* length) {
    if (buffer == nullptr || length == nullptr || *length == 0) return -1;
    const size_t pad = buffer[*length - 1];
    // The last test keeps the loop's start from wrapping below zero. For 16 bytes ending in 0x0b,
    // bytes 5 to 15 are checked and the length becomes 5.
    if (pad < 1 || pad > 16 || pad > *length) return -1;
    for (size_t i = *length - pad; i < *length; ++i) {
        if (buffer[i] != pad) return -1;
    }
    std::memset(buffer + *length - pad, 0, pad);
    *length -= pad;
    return 0;
}

}  // extern "C"
