#include "QVNetworking/QVRSA.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <cstdint>
#include <utility>

#include "JQFoundation/NSData+JQEncode.h"
#include "Foundation/NSString.h"
#include "QVNetworking/QVSafeSettings.h"

namespace {

struct PKeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PKeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct BIOFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using PKey = std::unique_ptr<EVP_PKEY, PKeyFree>;

void wipe(NSData& data) {
    if (!data.empty()) OPENSSL_cleanse(data.data(), data.size());
}

PKey parsePrivateKey(const std::string& text) {
    if (text.empty()) return nullptr;
    PKey key;
    if (text.find("-----BEGIN") != std::string::npos) {
        std::unique_ptr<BIO, BIOFree> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())));
        if (bio) key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    } else if (auto der = NSData_jq_dataWithBase64EncodedString(text)) {
        const unsigned char* p = der->data();
        key.reset(d2i_AutoPrivateKey(nullptr, &p, static_cast<long>(der->size())));
        wipe(*der);
    }
    if (key && EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_RSA) key.reset();
    return key;
}

std::optional<NSData> decryptBlocks(EVP_PKEY* key, const NSData& cipher) {
    const int blockSize = EVP_PKEY_get_size(key);
    if (blockSize <= 0 || cipher.empty() || cipher.size() % static_cast<size_t>(blockSize) != 0) return std::nullopt;
    std::unique_ptr<EVP_PKEY_CTX, PKeyCtxFree> ctx(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1)
        return std::nullopt;
    NSData plain;
    NSData block(static_cast<size_t>(blockSize));
    for (size_t at = 0; at < cipher.size(); at += static_cast<size_t>(blockSize)) {
        size_t written = block.size();
        if (EVP_PKEY_decrypt(ctx.get(), block.data(), &written, cipher.data() + at, static_cast<size_t>(blockSize)) !=
            1) {
            wipe(block);
            wipe(plain);
            return std::nullopt;
        }
        plain.insert(plain.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(written));
    }
    wipe(block);
    return plain;
}

// The service's blocks run on pool threads that live until the dispatch
// runtime stops them at exit, which is after OpenSSL's own exit cleanup has
// dropped the hook that frees a thread's state when the thread ends. The
// error queue and the random generators a decryption makes on the thread
// would then never be freed, so each block gives them back when it is done;
// the next decryption on that thread makes them afresh.
struct ThreadStateRelease {
    ThreadStateRelease() = default;
    ThreadStateRelease(const ThreadStateRelease&) = delete;
    ThreadStateRelease& operator=(const ThreadStateRelease&) = delete;
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
};

std::optional<std::string> utf8Text(std::optional<NSData> plain) {
    if (!plain) return std::nullopt;
    std::string text(plain->begin(), plain->end());
    wipe(*plain);
    if (!NSStringIsValidUTF8(text)) {
        OPENSSL_cleanse(text.data(), text.size());
        return std::nullopt;
    }
    return text;
}

}  // namespace

// The parsed private keys, each built on the service's queue when a
// decryption first needs it and rebuilt when the settings change: a launch
// that decrypts only strings never parses the data key.
struct QVRSA::Keys {
    struct Slot {
        uint64_t generation = UINT64_MAX;
        PKey key;
    };
    Slot string, data;

    EVP_PKEY* stringKey() {
        return current(string, [](QVSafeSettings& s) { return s.stringPrivateKey().str(); });
    }
    EVP_PKEY* dataKey() {
        return current(data, [](QVSafeSettings& s) { return s.dataPrivateKey().str(); });
    }

private:
    template <typename Text>
    static EVP_PKEY* current(Slot& slot, Text text) {
        QVSafeSettings& settings = QVSafeSettings::sharedInstance();
        const uint64_t generation = settings.generation();
        if (slot.generation != generation) {
            slot.key = parsePrivateKey(text(settings));
            slot.generation = generation;
        }
        return slot.key.get();
    }
};

std::optional<NSData> QVRSADecryptWithPrivateKey(const NSData& cipher, const std::string& privateKeyText) {
    PKey key = parsePrivateKey(privateKeyText);
    if (!key) return std::nullopt;
    return decryptBlocks(key.get(), cipher);
}

std::shared_ptr<QVRSA> QVRSA::shared() {
    // OpenSSL is set up before the instance exists, so its exit cleanup is
    // registered first and runs after the instance has freed its keys.
    static const std::shared_ptr<QVRSA> instance = [] {
        OPENSSL_init_crypto(0, nullptr);
        return std::make_shared<QVRSA>(Token{});
    }();
    return instance;
}

QVRSA::QVRSA(Token)
    : queue_(dispatch_queue_create(kQueueLabel, DISPATCH_QUEUE_SERIAL)), keys_(std::make_unique<Keys>()) {}

QVRSA::~QVRSA() = default;

void QVRSA::decryptString(std::optional<std::string> base64Text, Callback callBack) {
    // The service lives for the process; the block holds it all the same.
    auto self = shared();
    dispatch_async(queue_, [self, text = std::move(base64Text), callBack = std::move(callBack)]() mutable {
        std::optional<std::string> plain;
        ThreadStateRelease release;
        EVP_PKEY* key = text ? self->keys_->stringKey() : nullptr;
        if (key) {
            if (auto cipher = NSData_jq_dataWithBase64EncodedString(*text)) plain = utf8Text(decryptBlocks(key, *cipher));
        }
        dispatch_async(dispatch_get_main_queue(), [callBack = std::move(callBack), plain = std::move(plain)] {
            if (callBack) callBack(plain);
        });
    });
}

void QVRSA::decryptData(std::optional<NSData> cipherData, Callback callBack) {
    auto self = shared();
    dispatch_async(queue_, [self, data = std::move(cipherData), callBack = std::move(callBack)]() mutable {
        std::optional<std::string> plain;
        ThreadStateRelease release;
        EVP_PKEY* key = data ? self->keys_->dataKey() : nullptr;
        if (key) plain = utf8Text(decryptBlocks(key, *data));
        dispatch_async(dispatch_get_main_queue(), [callBack = std::move(callBack), plain = std::move(plain)] {
            if (callBack) callBack(plain);
        });
    });
}
