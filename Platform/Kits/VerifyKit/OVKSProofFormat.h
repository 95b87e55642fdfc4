// The text of the verification kit's proofs, shared by the kit, which issues
// them, and by whoever checks them as the brand's server does (the local
// stand-in). What the kit hands the app after a passed check (the captcha's
// validate string, the liveness token, the ID-card token) is
//
//   "ovks1.<kind>.<subject hex>.<nonce>.<mac>"
//
// kind "captcha", "live" or "ocr"; subject the captcha id or business id
// (its UTF-8 bytes in lowercase hex); nonce 16 random lowercase hex digits;
// mac the lowercase hex HMAC-SHA256, under the secret the server shares
// with the verification service, of everything before the last ".".
//
// Header-only, so that a checker needs nothing of the kit but OpenSSL's
// crypto library.
#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstddef>
#include <optional>
#include <string>

// Bytes in lowercase hex, as proofs write them.
inline std::string OVKSProofHex(const unsigned char* bytes, size_t length) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

inline std::string OVKSProofHex(const std::string& text) {
    return OVKSProofHex(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The mac of a proof's text before its last ".".
inline std::string OVKSProofMac(const std::string& body, const std::string& secret) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(body.data()), body.size(), mac, &length);
    return OVKSProofHex(mac, length);
}

// The proof of that kind for the subject, with the given nonce (16 lowercase
// hex digits), signed with the secret.
inline std::string OVKSProofSign(const std::string& kind, const std::string& subject, const std::string& nonce,
                                 const std::string& secret) {
    const std::string body = "ovks1." + kind + "." + OVKSProofHex(subject) + "." + nonce;
    return body + "." + OVKSProofMac(body, secret);
}

// The subject hex of a well-formed proof of that kind whose mac matches under
// the secret; nullopt for any other text.
inline std::optional<std::string> OVKSProofSubjectHex(const std::string& proof, const std::string& kind,
                                                      const std::string& secret) {
    const auto macDot = proof.rfind('.');
    if (macDot == std::string::npos) return std::nullopt;
    const std::string body = proof.substr(0, macDot);
    const std::string mac = proof.substr(macDot + 1);
    const std::string prefix = "ovks1." + kind + ".";
    if (body.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const auto nonceDot = body.rfind('.');
    if (nonceDot < prefix.size()) return std::nullopt;
    const std::string nonce = body.substr(nonceDot + 1);
    if (nonce.size() != 16 || nonce.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    const std::string expected = OVKSProofMac(body, secret);
    if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0) {
        return std::nullopt;
    }
    return body.substr(prefix.size(), nonceDot - prefix.size());
}
