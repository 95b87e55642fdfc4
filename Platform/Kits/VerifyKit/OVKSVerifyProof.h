// The proofs the verification kit issues (see OVKSProofFormat.h for their
// text). The secret is a setting: KV_VERIFY_KIT_SECRET, else the built-in
// default kOVKSDefaultProofSecret (the local stand-in's value).
#pragma once

#include <optional>
#include <string>

inline constexpr const char* kOVKSDefaultProofSecret = "kv-local-verify-service-secret";

class OVKSVerifyProof {
public:
    OVKSVerifyProof() = delete;

    // The secret in force (setting, else default); setSecret overrides it.
    static std::string secret();
    static void setSecret(std::optional<std::string> secret);

    // A new proof of that kind for the subject.
    static std::string make(const std::string& kind, const std::string& subject);
    // True when the text is a well-formed proof of that kind and subject
    // whose mac matches under the secret.
    static bool verify(const std::string& proof, const std::string& kind, const std::string& subject,
                       const std::string& secret);
};
