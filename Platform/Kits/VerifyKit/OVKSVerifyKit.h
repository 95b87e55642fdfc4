// The verification kit's simulator controls and its proofs.
//
// The kit stands in for the verification service's closed kit. What the
// "member" and the "camera" do is decided here: tests (and the demo run,
// through environment settings) queue answers for the captcha, a script
// for the face liveness check and one for the ID-card capture.
//
// Proofs: what the kit hands the app after a passed check (the captcha's
// validate string, the liveness token, the ID-card token) is a text the
// brand's server verifies with the secret it shares with the verification
// service:
//
//   "ovks1.<kind>.<subject hex>.<nonce>.<mac>"
//
// kind "captcha", "live" or "ocr"; subject the captcha id or business id
// (its UTF-8 bytes in lowercase hex); nonce 16 random lowercase hex digits;
// mac the lowercase hex HMAC-SHA256, under the secret, of everything before
// the last ".". The secret is a setting: KV_VERIFY_KIT_SECRET, else the
// built-in default kOVKSDefaultProofSecret (the local stand-in's value).
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kOVKSDefaultProofSecret = "kv-local-verify-service-secret";

// One move of the simulated member on the captcha.
struct OVKSCaptchaAnswer {
    enum class Kind {
        Pass,    // solves it: result YES with a proof
        Fail,    // fails it: result NO, the view stays up for another try
        Cancel,  // closes the view
        Ignore,  // does nothing (the view waits; its timeout may close it)
    };
    Kind kind = Kind::Pass;
    std::string message;  // "" = the kit's default text for the kind
};

// The face liveness run the camera will see.
struct OVKSLivenessScript {
    std::string actions = "13";      // action digits, as the kit's "actions"
    std::vector<int> exceptions;     // camera conditions posted before the actions (1...4)
    unsigned status = 1;             // the completion status (1 = passed, with a token)
    bool stall = false;              // never completes by itself: the kit's timeout ends it with status 3
    double stepSeconds = 0.5;        // pause between steps (KVClock)
};

// The ID-card capture run. Each status is delivered in order, stepSeconds
// apart; status 3 comes with the captured side as a JPEG file.
struct OVKSOcrScript {
    std::vector<unsigned> statuses = {3};
    bool stall = false;              // nothing after the statuses: the kit's timeout ends it with status 6
    double stepSeconds = 0.5;
};

class OVKSVerifyKitSimulator {
public:
    OVKSVerifyKitSimulator() = delete;

    // --- captcha
    // Answers taken one per attempt, in order; when none is queued the
    // default answer is taken (Pass unless KV_VERIFY_KIT_CAPTCHA says
    // "fail", "cancel" or "ignore").
    static void queueCaptchaAnswer(OVKSCaptchaAnswer answer);
    static void setDefaultCaptchaAnswer(OVKSCaptchaAnswer::Kind kind);
    static OVKSCaptchaAnswer nextCaptchaAnswer();
    static bool hasQueuedCaptchaAnswers();
    // Seconds (KVClock) the member takes per attempt; default 1.
    static void setCaptchaAnswerDelay(double seconds);
    static double captchaAnswerDelay();

    // --- liveness and ID card
    static void setLivenessScript(OVKSLivenessScript script);
    static OVKSLivenessScript livenessScript();
    static void setOcrScript(OVKSOcrScript script);
    static OVKSOcrScript ocrScript();

    // Back to the defaults (and the environment's default captcha answer).
    static void reset();
};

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
