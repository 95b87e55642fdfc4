/*
 * Issues proofs and checks them, leaving the text format and signing to the OVKSProof functions.
 * Its own part is choosing the secret and the nonce.
 */
#include "Kits/VerifyKit/OVKSVerifyProof.h"

#include <openssl/rand.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "Kits/VerifyKit/OVKSProofFormat.h"

namespace {

// Apart from the environment, the secret depends on this one value; nullopt means no override is
// set.
struct SecretOverride {
    std::mutex mutex;
    std::optional<std::string> secret;
};

SecretOverride& secretOverride() {
    static SecretOverride s;
    return s;
}

}  // namespace

std::string OVKSVerifyProof::secret() {
    {
        std::lock_guard lk(secretOverride().mutex);
        if (secretOverride().secret) return *secretOverride().secret;
    }
    const char* value = std::getenv("KV_VERIFY_KIT_SECRET");
    return value && *value ? value : kOVKSDefaultProofSecret;
}

void OVKSVerifyProof::setSecret(std::optional<std::string> secret) {
    std::lock_guard lk(secretOverride().mutex);
    secretOverride().secret = std::move(secret);
}

std::string OVKSVerifyProof::make(const std::string& kind, const std::string& subject) {
    std::array<unsigned char, 8> nonce{};
    // KV_VERIFY_KIT_NONCES=count: nonces count up from 1 in this process, so
    // a run whose pictures are compared with references draws the same card
    // marks every time; anything else, random ones.
    if (const char* mode = std::getenv("KV_VERIFY_KIT_NONCES"); mode && std::string(mode) == "count") {
        static std::atomic<uint64_t> issued{0};
        // The atomic increment gives each call its own number, even across threads.
        uint64_t value = ++issued;
        // Fills from the last byte backwards, most significant byte first: 1 gives seven zero
        // bytes and a 1, and 258 ends in the bytes 1, 2.
        for (size_t i = nonce.size(); i-- > 0; value >>= 8) nonce[i] = static_cast<unsigned char>(value & 0xff);
    } else if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
        throw std::runtime_error("RAND_bytes failed");
    }
    return OVKSProofSign(kind, subject, OVKSProofHex(nonce.data(), nonce.size()), secret());
}

bool OVKSVerifyProof::verify(const std::string& proof, const std::string& kind, const std::string& subject,
                             const std::string& secret) {
    // No subject back means the proof was rejected. Otherwise the comparison is made in hex, so
    // the subject passed in is encoded rather than the proof's decoded.
    const auto subjectHex = OVKSProofSubjectHex(proof, kind, secret);
    return subjectHex && *subjectHex == OVKSProofHex(subject);
}
