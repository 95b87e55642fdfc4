/*
 * Turns text into Base64 AES-256-CBC output and back. The public functions reduce their arguments
 * to pointers and pass them to cryptText, which pads the key and IV, does the Base64 step for its
 * direction and leaves the OpenSSL work to runCipher. Failures come back as nullopt without a
 * reason. The padded key is cleared by hand, so an early return added after it is filled must
 * clear it too.
 */
#include "QVNetworking/QVAESCrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "JQFoundation/NSData+JQEncode.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVSafeSettings.h"

namespace {

constexpr size_t kKeySize = 32;
// Also the IV length, since CBC takes exactly one block as its IV.
constexpr size_t kBlockSize = 16;

// A byte buffer that is zero-filled when dropped: it holds plain text or
// key material.
struct WipedBytes {
    std::vector<uint8_t> bytes;
    explicit WipedBytes(size_t n = 0) : bytes(n, 0) {}
    // A copy would be one more buffer of secrets, so copying is barred and runCipher fills its
    // caller's buffer by reference.
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() {
        // A plain memset on memory about to be freed may be optimised away; OPENSSL_cleanse is
        // not.
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One-shot AES-256-CBC with PKCS#7 into `out`; false on any failure.
bool runCipher(bool encrypt, const uint8_t* key, const uint8_t* iv, const std::vector<uint8_t>& input,
               WipedBytes& out) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) return false;
    // PKCS#7 adds 1 to 16 bytes, so one extra block is enough: 16 bytes of text become 32, exactly
    // the room made here.
    out.bytes.assign(input.size() + kBlockSize, 0);
    int written = 0;
    int finalWritten = 0;
    if (EVP_CipherUpdate(ctx.get(), out.bytes.data(), &written, input.data(), static_cast<int>(input.size())) != 1)
        return false;
    // Writes the last block behind what Update produced: 20 bytes of text give 16 from Update and
    // 16 from here. When decrypting, this is the step that checks the padding.
    if (EVP_CipherFinal_ex(ctx.get(), out.bytes.data() + written, &finalWritten) != 1) return false;
    out.bytes.resize(static_cast<size_t>(written + finalWritten));
    return true;
}

// The cipher on references, so that callers holding secrets need not copy them.
std::optional<std::string> cryptText(bool encrypt, const std::string* content, const std::string* key,
                                     const std::string* iv) {
    if (!content || !key) return std::nullopt;

    // The key is read as a zero-terminated text: bytes after a NUL do not
    // count. One that does not fit is refused rather than cut, so a long key
    // never quietly encrypts with a different one.
    const size_t keyLength = std::strlen(key->c_str());
    if (keyLength > kKeySize) return std::nullopt;
    std::array<uint8_t, kKeySize> keyBytes{};
    // The array starts zeroed, so a 3-byte key is followed by 29 zero bytes.
    std::memcpy(keyBytes.data(), key->data(), keyLength);
    std::array<uint8_t, kBlockSize> ivBytes{};
    if (iv) {
        const size_t ivLength = std::strlen(iv->c_str());
        // Unlike the key, a long IV is cut: of 20 bytes the first 16 count. The limit also keeps
        // the copy inside ivBytes.
        std::memcpy(ivBytes.data(), iv->data(), std::min(ivLength, kBlockSize));
    }

    WipedBytes input;
    if (encrypt) {
        input.bytes.assign(content->begin(), content->end());
    } else {
        auto decoded = NSData_jq_dataWithBase64EncodedString(*content);
        if (!decoded) {
            OPENSSL_cleanse(keyBytes.data(), keyBytes.size());
            return std::nullopt;
        }
        input.bytes = std::move(*decoded);
    }

    WipedBytes output;
    const bool ok = runCipher(encrypt, keyBytes.data(), ivBytes.data(), input.bytes, output);
    // Done before the result is examined, so the failure and success returns below both find the
    // key cleared.
    OPENSSL_cleanse(keyBytes.data(), keyBytes.size());
    if (!ok) return std::nullopt;

    if (encrypt) return jq_base64EncodedStringWithWrapWidth(output.bytes, 0);
    std::string text(output.bytes.begin(), output.bytes.end());
    // A wrong key passes the padding check about once in 256 tries, and this test catches most of
    // those. The string is a second plain copy outside WipedBytes, so a rejected one is cleared by
    // hand.
    if (!NSStringIsValidUTF8(text)) {
        OPENSSL_cleanse(text.data(), text.size());
        return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> QVAESCryptString(int operation, const std::optional<std::string>& content,
                                            const std::optional<std::string>& key,
                                            const std::optional<std::string>& iv) {
    if (operation != kQVAESOperationEncrypt && operation != kQVAESOperationDecrypt) return std::nullopt;
    // nullptr keeps an absent value apart from an empty text: absent content is refused, while
    // empty content goes on to the cipher.
    return cryptText(operation == kQVAESOperationEncrypt, content ? &*content : nullptr, key ? &*key : nullptr,
                     iv ? &*iv : nullptr);
}

std::optional<std::string> QVAESEncryptString(const std::optional<std::string>& content,
                                              const std::optional<std::string>& key,
                                              const std::optional<std::string>& iv) {
    return QVAESCryptString(kQVAESOperationEncrypt, content, key, iv);
}

std::optional<std::string> QVAESDecryptString(const std::optional<std::string>& content,
                                              const std::optional<std::string>& key,
                                              const std::optional<std::string>& iv) {
    return QVAESCryptString(kQVAESOperationDecrypt, content, key, iv);
}

std::optional<std::string> QVEncryptRequestParams(const std::optional<std::string>& key,
                                                  const std::optional<std::string>& plainText) {
    // The named local keeps the IV text alive while cryptText reads it through the pointer.
    // Calling cryptText directly avoids copying the secret into an optional string.
    QVSecret iv = QVSafeSettings::sharedInstance().requestIV();
    return cryptText(true, plainText ? &*plainText : nullptr, key ? &*key : nullptr, &iv.str());
}
