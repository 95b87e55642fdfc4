/*
 * Turns text into Base64 SM4 cipher text and back. The object's methods choose a mode from `type`
 * and pass the stored key, plus the IV in CBC, to the static overloads, which end in two local
 * functions where a null IV pointer means ECB. Encryption pads, enciphers in place and then
 * encodes; decryption undoes those steps in reverse order, so a change on one side needs its match
 * on the other. Failures come back as nullopt.
 */
#include "qvpaySdk/XQAlgorithmSM4.h"

#include <cstdlib>
#include <cstring>

#include "Foundation/NSData+Base64.h"
#include "Foundation/NSString.h"
#include "qvpaySdk/sm4.h"

OBJC_REGISTER(XQAlgorithmSM4, [](objc::Class* cls) {
    cls->addProperty("key");
    cls->addProperty("iv");
    cls->addProperty("type");
});

namespace {

// A 16-character key or IV as its 16 bytes; nothing for any other length.
std::optional<std::string> blockMaterial(const std::string& text) {
    if (NSStringLength(text) != 16) return std::nullopt;
    // Characters outside ASCII take more than one byte in UTF-8, so a 16-character text can be
    // longer than 16 bytes; the cut keeps the cipher's fixed key and block size.
    return text.substr(0, 16);
}

// Owns a malloc'd buffer for the padding call, which swaps it.
struct MallocBuffer {
    // Must come from malloc: paddingForEncryption frees the old buffer and stores a new one here.
    // The destructor then frees whichever is current, on early returns too.
    unsigned char* bytes = nullptr;
    ~MallocBuffer() { std::free(bytes); }
};

// A null `iv` selects ECB. A non-null one selects CBC and must pass blockMaterial itself, so an IV
// of the wrong length gives nothing instead of falling back to ECB.
std::optional<std::string> encrypt(const std::string& key, const std::string* iv, const std::string& text) {
    const auto keyBytes = blockMaterial(key);
    if (!keyBytes || text.empty()) return std::nullopt;
    std::optional<std::string> ivBytes;
    if (iv != nullptr) {
        ivBytes = blockMaterial(*iv);
        if (!ivBytes) return std::nullopt;
    }

    MallocBuffer buffer;
    buffer.bytes = static_cast<unsigned char*>(std::malloc(text.size()));
    if (buffer.bytes == nullptr) return std::nullopt;
    std::memcpy(buffer.bytes, text.data(), text.size());
    // From here on the length is `padded`, not text.size(): a 5-byte text becomes 16 bytes, and a
    // 16-byte text becomes 32 because a full block of padding is added.
    const size_t padded = paddingForEncryption(&buffer.bytes, text.size());
    if (padded == 0) return std::nullopt;

    sm4_context ctx;
    sm4_setkey_enc(&ctx, reinterpret_cast<const unsigned char*>(keyBytes->data()));
    if (ivBytes) {
        unsigned char chain[16];
        // sm4_crypt_cbc overwrites its IV with the last cipher block, so it gets a scratch copy.
        std::memcpy(chain, ivBytes->data(), 16);
        sm4_crypt_cbc(&ctx, SM4_ENCRYPT, padded, chain, buffer.bytes, buffer.bytes);
    } else {
        sm4_crypt_ecb(&ctx, SM4_ENCRYPT, padded, buffer.bytes, buffer.bytes);
    }
    std::memset(&ctx, 0, sizeof ctx);
    // 16 cipher bytes give 24 characters on a single line; 64 bytes give 88, broken by CR LF after
    // the 64th.
    return NSDataBase64EncodedString(buffer.bytes, padded,
                                     NSDataBase64Encoding64CharacterLineLength |
                                         NSDataBase64EncodingEndLineWithCarriageReturn |
                                         NSDataBase64EncodingEndLineWithLineFeed);
}

std::optional<std::string> decrypt(const std::string& key, const std::string* iv, const std::string& text) {
    const auto keyBytes = blockMaterial(key);
    if (!keyBytes || text.empty()) return std::nullopt;
    std::optional<std::string> ivBytes;
    if (iv != nullptr) {
        ivBytes = blockMaterial(*iv);
        if (!ivBytes) return std::nullopt;
    }
    // Ignoring unknown characters is what lets the CR LF line breaks written by encrypt pass.
    auto data = NSDataFromBase64EncodedString(text, NSDataBase64DecodingIgnoreUnknownCharacters);
    // Only whole blocks can be SM4 cipher text; anything else was not made here.
    if (!data || data->empty() || data->size() % 16 != 0) return std::nullopt;

    sm4_context ctx;
    // The direction lies in the order of these round keys, so decryption needs this set-up and not
    // the encrypting one.
    sm4_setkey_dec(&ctx, reinterpret_cast<const unsigned char*>(keyBytes->data()));
    if (ivBytes) {
        unsigned char chain[16];
        std::memcpy(chain, ivBytes->data(), 16);
        sm4_crypt_cbc(&ctx, SM4_DECRYPT, data->size(), chain, data->data(), data->data());
    } else {
        sm4_crypt_ecb(&ctx, SM4_DECRYPT, data->size(), data->data(), data->data());
    }
    std::memset(&ctx, 0, sizeof ctx);
    size_t length = data->size();
    // Padding can be checked only once the last block is deciphered. A wrong key usually fails
    // here; output that happens to end in valid padding still has to pass the UTF-8 check below.
    if (unpaddingForDecryption(data->data(), &length) != 0) return std::nullopt;
    std::string plain(reinterpret_cast<const char*>(data->data()), length);
    if (!NSStringIsValidUTF8(plain)) return std::nullopt;
    return plain;
}

}  // namespace

std::shared_ptr<XQAlgorithmSM4> XQAlgorithmSM4::ecbSM4WithKey(const std::string& key) {
    return std::make_shared<XQAlgorithmSM4>(key);
}

std::shared_ptr<XQAlgorithmSM4> XQAlgorithmSM4::cbcSM4WithKey(const std::string& key, const std::string& iv) {
    return std::make_shared<XQAlgorithmSM4>(key, iv);
}

XQAlgorithmSM4::XQAlgorithmSM4(const std::string& key) : key(key), type(kTypeECB) {}

XQAlgorithmSM4::XQAlgorithmSM4(const std::string& key, const std::string& iv) : key(key), iv(iv), type(kTypeCBC) {}

// `type` is read on each call, so changing it on an existing object switches the mode of the next
// call. The key and IV are checked only then, not when the object is made.
std::optional<std::string> XQAlgorithmSM4::encryption(const std::string& text) const {
    if (type == kTypeCBC) return encryptionTextWithSM4CBCMode(text);
    if (type == kTypeECB) return encryptionTextWithSM4ECBMode(text);
    return std::nullopt;
}

std::optional<std::string> XQAlgorithmSM4::decryption(const std::string& text) const {
    if (type == kTypeCBC) return decryptionTextWithSM4CBCMode(text);
    if (type == kTypeECB) return decryptionTextWithSM4ECBMode(text);
    return std::nullopt;
}

std::optional<std::string> XQAlgorithmSM4::encryptionTextWithSM4ECBMode(const std::string& text) const {
    return encryptionWithSM4Key(key, text);
}

std::optional<std::string> XQAlgorithmSM4::decryptionTextWithSM4ECBMode(const std::string& text) const {
    return decryptionWithSM4Key(key, text);
}

std::optional<std::string> XQAlgorithmSM4::encryptionTextWithSM4CBCMode(const std::string& text) const {
    return encryptionWithSM4Key(key, iv, text);
}

std::optional<std::string> XQAlgorithmSM4::decryptionTextWithSM4CBCMode(const std::string& text) const {
    return decryptionWithSM4Key(key, iv, text);
}

std::optional<std::string> XQAlgorithmSM4::encryptionWithSM4Key(const std::string& key, const std::string& text) {
    return encrypt(key, nullptr, text);
}

std::optional<std::string> XQAlgorithmSM4::decryptionWithSM4Key(const std::string& key, const std::string& text) {
    return decrypt(key, nullptr, text);
}

std::optional<std::string> XQAlgorithmSM4::encryptionWithSM4Key(const std::string& key, const std::string& iv,
                                                                 const std::string& text) {
    return encrypt(key, &iv, text);
}

std::optional<std::string> XQAlgorithmSM4::decryptionWithSM4Key(const std::string& key, const std::string& iv,
                                                                 const std::string& text) {
    return decrypt(key, &iv, text);
}
