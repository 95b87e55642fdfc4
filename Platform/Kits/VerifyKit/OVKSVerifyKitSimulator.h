// The verification kit's simulator controls. What the "member" and the
// "camera" do is decided here: tests (and the demo run, through environment
// settings) queue answers for the captcha, a script for the face liveness
// check and one for the ID-card capture.
#pragma once

#include <string>
#include <vector>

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
    // All statuses in one step, as a kit reporting from its own thread can
    // before the app has stopped it: a stop then holds back none of them.
    bool together = false;
    // What the card says, as the service reads it: printed on the portrait
    // side's picture in its signed band (OVKSCardMark.h).
    std::string cardName = "张三";
    std::string cardNumber = "110101199001011234";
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
