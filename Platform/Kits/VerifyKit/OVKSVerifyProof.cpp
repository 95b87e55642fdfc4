#include "Kits/VerifyKit/OVKSVerifyProof.h"

#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "Kits/VerifyKit/OVKSProofFormat.h"

namespace {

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
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) throw std::runtime_error("RAND_bytes failed");
    return OVKSProofSign(kind, subject, OVKSProofHex(nonce.data(), nonce.size()), secret());
}

bool OVKSVerifyProof::verify(const std::string& proof, const std::string& kind, const std::string& subject,
                             const std::string& secret) {
    const auto subjectHex = OVKSProofSubjectHex(proof, kind, secret);
    return subjectHex && *subjectHex == OVKSProofHex(subject);
}
