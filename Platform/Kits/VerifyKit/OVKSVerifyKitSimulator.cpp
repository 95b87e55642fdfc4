/*
 * Keeps what the simulated member and camera will do next in one process-wide state, and each
 * public call locks that state's mutex for its whole length. Captcha answers form a first-in,
 * first-out queue with a default behind it, while the liveness and ID-card scripts are single
 * values that a new one replaces. Getters return copies, so a run that has fetched its script is
 * not affected by later changes.
 */
#include "Kits/VerifyKit/OVKSVerifyKitSimulator.h"

#include <cstdlib>
#include <deque>
#include <mutex>
#include <utility>

namespace {

OVKSCaptchaAnswer::Kind environmentDefaultCaptcha();

struct SimulatorState {
    // Takes the starting default from the environment, through the function declared just above.
    SimulatorState() : defaultCaptcha(environmentDefaultCaptcha()) {}
    std::mutex mutex;
    std::deque<OVKSCaptchaAnswer> captchaAnswers;
    OVKSCaptchaAnswer::Kind defaultCaptcha;
    double captchaDelay = 1.0;
    OVKSLivenessScript liveness;
    OVKSOcrScript ocr;
};

// Unset, empty and unrecognised values all end in Pass; only the three lower-case words change it.
OVKSCaptchaAnswer::Kind environmentDefaultCaptcha() {
    const char* value = std::getenv("KV_VERIFY_KIT_CAPTCHA");
    const std::string text = value ? value : "";
    if (text == "fail") return OVKSCaptchaAnswer::Kind::Fail;
    if (text == "cancel") return OVKSCaptchaAnswer::Kind::Cancel;
    if (text == "ignore") return OVKSCaptchaAnswer::Kind::Ignore;
    return OVKSCaptchaAnswer::Kind::Pass;
}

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
    // Reached once the queued answers are used up: after queueing one Fail, the first call returns
    // Fail and later calls the default.
    if (state().captchaAnswers.empty()) return OVKSCaptchaAnswer{state().defaultCaptcha, ""};
    OVKSCaptchaAnswer answer = state().captchaAnswers.front();
    state().captchaAnswers.pop_front();
    return answer;
}

bool OVKSVerifyKitSimulator::hasQueuedCaptchaAnswers() {
    std::lock_guard lk(state().mutex);
    return !state().captchaAnswers.empty();
}

void OVKSVerifyKitSimulator::setCaptchaAnswerDelay(double seconds) {
    std::lock_guard lk(state().mutex);
    // Clamped at zero, so readers of the delay need not handle a negative pause.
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

// Everything changes under one lock, so no other thread sees a half-reset state. The default
// answer comes from the environment as it is now, not as it was at the start.
void OVKSVerifyKitSimulator::reset() {
    std::lock_guard lk(state().mutex);
    state().captchaAnswers.clear();
    state().defaultCaptcha = environmentDefaultCaptcha();
    state().captchaDelay = 1.0;
    state().liveness = {};
    state().ocr = {};
}
