// RSA private-key decryption (PKCS#1 v1.5, one block per key size) for the
// app configuration's key. Every decryption runs on the service's own serial
// queue "com.qv.rsa.queue", never on the main thread; the answer always
// arrives on the main queue. The private keys are QVSafeSettings values,
// parsed on the queue on first use and kept for the process.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSData.h"

class QVRSA {
public:
    static constexpr const char* kQueueLabel = "com.qv.rsa.queue";

    // Answered with the plain text, or nil when the input or the key is
    // unusable, a block fails to decrypt, or the plain bytes are not UTF-8.
    using Callback = std::function<void(const std::optional<std::string>& plainText)>;

    static std::shared_ptr<QVRSA> shared();

    dispatch_queue_t queue() const { return queue_; }

    // Base64 text of the cipher bytes (characters outside the alphabet are
    // skipped), decrypted with the string private key. A nil callback is
    // allowed: the work is done and the result dropped.
    void decryptString(std::optional<std::string> base64Text, Callback callBack);
    // Cipher bytes, decrypted with the data private key.
    void decryptData(std::optional<NSData> cipherData, Callback callBack);

    QVRSA(const QVRSA&) = delete;
    QVRSA& operator=(const QVRSA&) = delete;
    ~QVRSA();

    struct Keys;

private:
    struct Token {
        explicit Token() = default;
    };

public:
    explicit QVRSA(Token);

private:
    dispatch_queue_t queue_;
    std::unique_ptr<Keys> keys_;  // touched on queue_ only
};

// The RSA key helper: decrypts block by block with the private key given as
// PEM or as the Base64 of its DER form (PKCS#8 or PKCS#1). Nil when the key
// cannot be read, the input is empty or not a whole number of blocks, or a
// block fails to decrypt.
std::optional<NSData> QVRSADecryptWithPrivateKey(const NSData& cipher, const std::string& privateKeyText);
