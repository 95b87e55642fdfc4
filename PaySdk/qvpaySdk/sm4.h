// The SM4 block cipher (128-bit block and key, 32 rounds) in ECB and CBC
// modes, with PKCS#7 padding. C functions, exported for the framework's users.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "qvpaySdk/QVPayExport.h"

#define SM4_ENCRYPT 1
#define SM4_DECRYPT 0

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    int mode;         // SM4_ENCRYPT after either key set-up; the crypt functions ignore it
    uint32_t sk[32];  // round keys, in the order the set-up's direction uses them
} sm4_context;

QVPAY_EXPORT void sm4_setkey_enc(sm4_context* ctx, const unsigned char key[16]);
QVPAY_EXPORT void sm4_setkey_dec(sm4_context* ctx, const unsigned char key[16]);

// Transforms the whole 16-byte blocks of `length` bytes; the direction comes
// from the context's key set-up (`mode` is not read). Bytes past the last
// whole block are left alone. Input and output may be the same buffer.
QVPAY_EXPORT void sm4_crypt_ecb(sm4_context* ctx, int mode, size_t length, const unsigned char* input,
                                unsigned char* output);

// CBC over the whole blocks of `length` bytes: SM4_ENCRYPT encrypts, any
// other mode decrypts (the context must be set up for that direction). `iv`
// holds the last cipher block afterwards. Input and output may be the same.
QVPAY_EXPORT void sm4_crypt_cbc(sm4_context* ctx, int mode, size_t length, unsigned char iv[16],
                                const unsigned char* input, unsigned char* output);

// PKCS#7: replaces *buffer (malloc'd, `length` bytes) by a new malloc'd
// buffer holding the same bytes, 1 to 16 pad bytes each holding the pad
// count, and a terminating zero byte. Answers the padded length (a multiple of
// 16); 0, leaving everything unchanged, for no buffer, a length of 0 or no memory.
QVPAY_EXPORT size_t paddingForEncryption(unsigned char** buffer, size_t length);

// Checks and removes PKCS#7 padding from the `*length` bytes of `buffer`: the
// last byte is the pad count (1 to 16, no more than the data) and every pad
// byte must hold it. On success the pad bytes are zeroed, *length becomes the
// unpadded length and 0 is answered; otherwise -1, with nothing changed.
QVPAY_EXPORT int unpaddingForDecryption(unsigned char* buffer, size_t* length);

#ifdef __cplusplus
}
#endif
