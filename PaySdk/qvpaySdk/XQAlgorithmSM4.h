// Text encryption with SM4: strings in, Base64 cipher text out (ECB or CBC,
// PKCS#7 padding), and back. The cashier signs its requests with it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Runtime/Runtime.h"
#include "qvpaySdk/QVPayExport.h"

class QVPAY_EXPORT XQAlgorithmSM4 : public NSObject {
    OBJC_CLASS(XQAlgorithmSM4, NSObject)
public:
    static constexpr unsigned long kTypeCBC = 0;
    static constexpr unsigned long kTypeECB = 1;

    static std::shared_ptr<XQAlgorithmSM4> ecbSM4WithKey(const std::string& key);
    static std::shared_ptr<XQAlgorithmSM4> cbcSM4WithKey(const std::string& key, const std::string& iv);

    XQAlgorithmSM4() = default;
    explicit XQAlgorithmSM4(const std::string& key);  // ECB
    XQAlgorithmSM4(const std::string& key, const std::string& iv);  // CBC

    // The key and IV must be exactly 16 characters; their first 16 UTF-8
    // bytes are used.
    std::string key;
    std::string iv;
    // kTypeCBC or kTypeECB; any other value makes encryption and decryption
    // answer nothing.
    unsigned long type = kTypeECB;

    // By `type`. Nothing for a key or IV of the wrong length, an empty text or
    // an unknown type; decryption also answers nothing for text that is not
    // Base64, not whole blocks, not well padded under this key, or not UTF-8.
    std::optional<std::string> encryption(const std::string& text) const;
    std::optional<std::string> decryption(const std::string& text) const;

    std::optional<std::string> encryptionTextWithSM4ECBMode(const std::string& text) const;
    std::optional<std::string> decryptionTextWithSM4ECBMode(const std::string& text) const;
    std::optional<std::string> encryptionTextWithSM4CBCMode(const std::string& text) const;
    std::optional<std::string> decryptionTextWithSM4CBCMode(const std::string& text) const;

    // Explicit key (and IV). The cipher text is Base64 in lines of 64
    // characters separated by CR LF; decryption ignores characters outside the
    // Base64 alphabet. Texts may hold U+0000.
    static std::optional<std::string> encryptionWithSM4Key(const std::string& key, const std::string& text);
    static std::optional<std::string> decryptionWithSM4Key(const std::string& key, const std::string& text);
    static std::optional<std::string> encryptionWithSM4Key(const std::string& key, const std::string& iv,
                                                           const std::string& text);
    static std::optional<std::string> decryptionWithSM4Key(const std::string& key, const std::string& iv,
                                                           const std::string& text);
};
