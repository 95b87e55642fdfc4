// Internal to the local server's sources (Tools/LocalServer/*.cpp): the small helpers several of its servers
// share, one copy each, so that the sources can be compiled together without two of them defining a helper of
// the same name.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kits/VerifyKit/OVKSProofFormat.h"
#include "LocalServer/KVServerClock.h"
#include "LocalServer/KVServerRequest.h"
#include "LocalServer/KVServerResponse.h"

namespace kvserver {

inline const std::string kHTMLType = "text/html;charset=UTF-8";

// A refusal in the servers' envelope: no data, the code, and the message the app shows.
inline KVServerResponse fail(int code, const std::string& message) {
    return KVServerResponse::envelope(nullptr, code, message);
}

// The first value of a query or form field; "" when absent.
inline std::string param(const KVServerRequest& request, const std::string& name) {
    auto it = request.params.find(name);
    return it == request.params.end() ? std::string() : it->second;
}

// The member a request speaks for: its session token, or "" (a token the
// account endpoints did not hand out is still a member where it is not
// empty, so tests may use a server's routes alone).
inline std::string memberOf(const KVServerRequest& request) { return request.header("QV-Token"); }

// A string field of a JSON object; "" when absent, not a string, or not an object.
inline std::string stringField(const nlohmann::json& body, const char* key) {
    if (!body.is_object()) return "";
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

// A JSON integer field (not a float, not a string, not beyond int64); nullopt otherwise.
inline std::optional<int64_t> integerField(const nlohmann::json& body, const char* key) {
    if (!body.is_object()) return std::nullopt;
    auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return it->get<int64_t>();
}

// Text shown in a page as it came, with the characters HTML gives meaning to escaped.
inline std::string escapeHTML(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// A string as it is, an integer in decimal; "" for anything else.
inline std::string text(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
    return "";
}

// text() of a field; "" when absent.
inline std::string textField(const nlohmann::json& body, const char* key) {
    auto it = body.find(key);
    return it == body.end() ? std::string() : text(*it);
}

// The server's own time, never a steered clock: seconds, and milliseconds,
// since 1970 (the fixed instant of KV_LOCAL_SERVER_CLOCK when it is set).
inline double realNowSeconds() {
    if (const auto fixed = fixedClockMs()) return static_cast<double>(*fixed) / 1000.0;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

inline int64_t realNowMs() {
    if (const auto fixed = fixedClockMs()) return *fixed;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// An HTTP Date header value ("Tue, 15 Nov 1994 08:12:31 GMT") of a time in milliseconds since 1970.
inline std::string httpDate(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return buf;
}

// The MD5 digest of bytes, in lowercase hex (as the kit's proofs write it).
inline std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    return OVKSProofHex(digest, length);
}

// `bytes` random bytes from the system's generator, in lowercase hex.
inline std::string randomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) throw std::runtime_error("RAND_bytes failed");
    return OVKSProofHex(buffer.data(), buffer.size());
}

// Standard Base64 with padding, on one line.
inline std::string base64(const unsigned char* bytes, size_t length) {
    // One more than the text for the terminator the encoder writes.
    std::string out(4 * ((length + 2) / 3) + 1, '\0');
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(length));
    out.resize(written > 0 ? static_cast<size_t>(written) : 0);
    return out;
}

inline std::string base64(const std::string& bytes) {
    return base64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Hundredths as decimal text: 1250 → "12.50", -5 → "-0.05".
inline std::string hundredthsText(int64_t value) {
    // Both parts of a negative value from its magnitude: "%02lld" of a
    // negative remainder would put a second sign after the point.
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%llu.%02llu", value < 0 ? "-" : "", magnitude / 100, magnitude % 100);
    return buf;
}

}  // namespace kvserver
