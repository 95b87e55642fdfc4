/*
 * Holds the scripted behaviour of the simulated member and camera, and makes and checks signed
 * proof strings. The simulator's calls copy values in and out of one process-wide state under its
 * mutex. A proof is a dotted body of kind, subject and nonce followed by an HMAC-SHA256 over that
 * body; checking rebuilds the expected start and computes the mac again. Maker and checker
 * therefore need the same secret, which comes from an override, the environment or the built-in
 * default, in that order.
 */
#include "Kits/VerifyKit/OVKSVerifyKit.h"

#include <openssl/crypto.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace {

// Writes two lower-case digits per byte, high half first, so 0x2F becomes "2f" and 0x05 keeps its
// zero as "05". The output is exactly twice the input length, which verify relies on for the
// nonce.
std::string hex(const unsigned char* bytes, size_t length) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::string hmacHex(const std::string& key, const std::string& message) {
    // Sized for the largest digest OpenSSL has; HMAC sets length to the 32 bytes of SHA-256, which
    // gives 64 hex digits.
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length);
    return hex(mac, length);
}

// Declared ahead because the constructor of SimulatorState calls it.
OVKSCaptchaAnswer::Kind environmentDefaultCaptcha();

struct SimulatorState {
    SimulatorState() : defaultCaptcha(environmentDefaultCaptcha()) {}
    std::mutex mutex;
    std::deque<OVKSCaptchaAnswer> captchaAnswers;
    OVKSCaptchaAnswer::Kind defaultCaptcha;
    double captchaDelay = 1.0;
    OVKSLivenessScript liveness;
    OVKSOcrScript ocr;
    std::optional<std::string> secret;
};

OVKSCaptchaAnswer::Kind environmentDefaultCaptcha() {
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    // The match is exact, so "Fail" or an unknown word means Pass.
    const char* value = std::getenv("KV_VERIFY_KIT_CAPTCHA");
    const std::string text = value ? value : "";
    if (text == "fail") return OVKSCaptchaAnswer::Kind::Fail;
    if (text == "cancel") return OVKSCaptchaAnswer::Kind::Cancel;
    if (text == "ignore") return OVKSCaptchaAnswer::Kind::Ignore;
    return OVKSCaptchaAnswer::Kind::Pass;
}

// Built at first use, which is also when the environment is first read. The mutex inside guards
// the other fields, so callers lock it before touching them.
SimulatorState& state() {
    static SimulatorState s;
    return s;
}

}  // namespace

void OVKSVerifyKitSimulator::queueCaptchaAnswer(OVKSCaptchaAnswer answer) {
    std::lock_guard lk(state().mutex);
    state().captchaAnswers.push_back(std::move(answer));
}

void OVKSVerifyKitSimulator::setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind kind) {
    std::lock_guard lk(state().mutex);
    state().defaultCaptcha = kind;
}

OVKSCaptchaAnswer OVKSVerifyKitSimulator::nextCaptchaAnswer() {
    std::lock_guard lk(state().mutex);
    // The default is not used up and can be returned any number of times. Its empty message leaves
    // the wording to the receiver.
    if (state().captchaAnswers.empty()) return OVKSCaptchaAnswer{state().defaultCaptcha, ""};
    OVKSCaptchaAnswer answer = state().captchaAnswers.front();
    state().captchaAnswers.pop_front();
    return answer;
}

// Tells the state at this moment; another thread may take the answer before the caller acts on it.
bool OVKSVerifyKitSimulator::hasQueuedCaptchaAnswers() {
    std::lock_guard lk(state().mutex);
    return !state().captchaAnswers.empty();
}

void OVKSVerifyKitSimulator::setCaptchaAnswerDelay(double seconds) {
    std::lock_guard lk(state().mutex);
    // A negative delay becomes 0, so -2 means an answer without a pause.
    state().captchaDelay = seconds < 0 ? 0 : seconds;
}

double OVKSVerifyKitSimulator::captchaAnswerDelay() {
    std::lock_guard lk(state().mutex);
    return state().captchaDelay;
}

void OVKSVerifyKitSimulator::setLivenessScript(OVKSLivenessScript script) {
    std::lock_guard lk(state().mutex);
    state().liveness = std::move(script);
}

OVKSLivenessScript OVKSVerifyKitSimulator::livenessScript() {
    std::lock_guard lk(state().mutex);
    return state().liveness;
}

void OVKSVerifyKitSimulator::setOcrScript(OVKSOcrScript script) {
    std::lock_guard lk(state().mutex);
    state().ocr = std::move(script);
}

OVKSOcrScript OVKSVerifyKitSimulator::ocrScript() {
    std::lock_guard lk(state().mutex);
    return state().ocr;
}

// The secret override is not part of the reset and stays in force.
void OVKSVerifyKitSimulator::reset() {
    std::lock_guard lk(state().mutex);
    state().captchaAnswers.clear();
    // Reads the environment again, so a variable changed since the start takes effect here.
    state().defaultCaptcha = environmentDefaultCaptcha();
    state().captchaDelay = 1.0;
    state().liveness = {};
    state().ocr = {};
}

// ------------------------------------------------------------------ proofs

std::string OVKSVerifyProof::secret() {
    {
        std::lock_guard lk(state().mutex);
        // An override wins whenever one is set, even an empty one, while an empty environment
        // variable counts as unset. Passing nullopt to setSecret brings the environment back.
        if (state().secret) return *state().secret;
    }
    const char* value = std::getenv("KV_VERIFY_KIT_SECRET");
    return value && *value ? value : kOVKSDefaultProofSecret;
}

void OVKSVerifyProof::setSecret(std::optional<std::string> secret) {
    std::lock_guard lk(state().mutex);
    state().secret = std::move(secret);
}

std::string OVKSVerifyProof::make(const std::string& kind, const std::string& subject) {
    std::array<unsigned char, 8> nonce{};
    // RAND_bytes returns 1 on success. Throwing on anything else keeps a proof from being signed
    // with the zeroed nonce.
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) throw std::runtime_error("RAND_bytes failed");
    // For kind "captcha" and subject "ab" the body starts "ovks1.captcha.6162." and ends in 16
    // nonce digits. Hex keeps a dot inside the subject from looking like a field separator.
    const std::string body = "ovks1." + kind + "." +
                             hex(reinterpret_cast<const unsigned char*>(subject.data()), subject.size()) + "." +
                             hex(nonce.data(), nonce.size());
    return body + "." + hmacHex(secret(), body);
}

bool OVKSVerifyProof::verify(const std::string& proof, const std::string& kind, const std::string& subject,
                             const std::string& secret) {
    // The mac is hex and holds no dot, so the last dot is where the body ends.
    const auto dot = proof.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string body = proof.substr(0, dot);
    const std::string mac = proof.substr(dot + 1);
    const std::string expectedPrefix =
        "ovks1." + kind + "." + hex(reinterpret_cast<const unsigned char*>(subject.data()), subject.size()) + ".";
    // A body shorter than the prefix compares unequal and returns here, so the substr below starts
    // within the string.
    if (body.compare(0, expectedPrefix.size(), expectedPrefix) != 0) return false;
    const std::string nonce = body.substr(expectedPrefix.size());
    // Eight nonce bytes make 16 digits; upper-case digits are refused, as hex never writes them.
    if (nonce.size() != 16 || nonce.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    const std::string expected = hmacHex(secret, body);
    // Lengths are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides. Its running time does not depend on where they differ.
    return mac.size() == expected.size() && CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) == 0;
}
