/*
 * Plays a numbered series of images through the base view's own frame animation. Each constructor
 * registers for the foreground notification, whose callback starts the platform animation again if
 * isAnimating_ is set. A start turns the name template into one image name per frame, hands the
 * loaded frames to the base view and schedules the completion on the main queue.
 * animationGeneration_ moves on with each start and stop, and a delayed completion runs only if
 * its number is still current. The observer token also tells that block whether the view still
 * exists.
 */
#include "JQUI/Views/JQAnimatedImageView.h"

#include <cctype>
#include <cstdio>

#include "Dispatch/Dispatch.h"
#include "JQStyle/JQStyleSpec.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(JQAnimatedImageView);

JQAnimatedImageView::JQAnimatedImageView() { observeForeground(); }
JQAnimatedImageView::JQAnimatedImageView(CGRect frame) : UIImageView(frame) { observeForeground(); }
JQAnimatedImageView::JQAnimatedImageView(std::shared_ptr<UIImage> image) : UIImageView(std::move(image)) {
    observeForeground();
}

// The callback registered under this token captures a raw this, so it has to be removed before the
// members go away.
JQAnimatedImageView::~JQAnimatedImageView() {
    NSNotificationCenter::defaultCenter()->removeObserver(foregroundObserver_);
}

void JQAnimatedImageView::observeForeground() {
    // The token lives exactly as long as the view and is removed with it, so
    // the callback never outlives the view it points at.
    foregroundObserver_ = std::make_shared<NSObject>();
    NSNotificationCenter::defaultCenter()->addObserver(
        foregroundObserver_, [this](const NSNotification&) { restartAnimation(); },
        UIApplicationWillEnterForegroundNotification, nullptr);
}

// Copies the template and expands the first integer conversion on the way. "img_%03d.png" with 7
// reads flag "0", width "3" and "d", prints with "%03ld" and gives "img_007.png".
std::string JQAnimatedImageView::jq_AnimationImageNameFromNameTemplate(const std::string& nameTemplate, long index) {
    // The template is data, not a trusted format: only "%%" and the first
    // integer conversion (flags, width and length allowed) are expanded;
    // anything else is kept as written.
    std::string out;
    bool substituted = false;
    for (size_t i = 0; i < nameTemplate.size(); ++i) {
        const char c = nameTemplate[i];
        // A '%' at the very end has nothing after it to inspect and is copied.
        if (c != '%' || i + 1 >= nameTemplate.size()) {
            out += c;
            continue;
        }
        if (nameTemplate[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // j scans ahead while i stays on the '%', so a failed match writes just that '%' and the
        // characters after it are read again as ordinary text: "%s" stays "%s".
        size_t j = i + 1;
        std::string flags;
        while (j < nameTemplate.size() && (nameTemplate[j] == '0' || nameTemplate[j] == '-' || nameTemplate[j] == '+' ||
                                           nameTemplate[j] == ' ')) {
            flags += nameTemplate[j++];
        }
        std::string width;
        // At most three digits are taken. In "%1234d" the '4' is then not a conversion letter, so
        // the text is kept.
        while (j < nameTemplate.size() && std::isdigit(static_cast<unsigned char>(nameTemplate[j])) && width.size() < 3) {
            width += nameTemplate[j++];
        }
        while (j < nameTemplate.size() && (nameTemplate[j] == 'l' || nameTemplate[j] == 'h' || nameTemplate[j] == 'q')) ++j;
        if (!substituted && j < nameTemplate.size() &&
            (nameTemplate[j] == 'd' || nameTemplate[j] == 'i' || nameTemplate[j] == 'u')) {
            char buffer[64];
            // The length letters of the template are dropped and "ld" is used instead, because the
            // argument is a long.
            const std::string spec = "%" + flags + width + "ld";
            // snprintf cuts the result to 63 characters, so a large width cannot overrun the
            // buffer.
            std::snprintf(buffer, sizeof buffer, spec.c_str(), index);
            out += buffer;
            substituted = true;
            i = j;
            continue;
        }
        out += c;
    }
    return out;
}

void JQAnimatedImageView::jq_StartAnimatingWithNameTemplate(const std::string& nameTemplate, unsigned long frameCount,
                                                            bool reverse, bool endless, float intervalSecond,
                                                            std::function<void(bool)> completion) {
    // Ends the previous run first and makes its pending completion stale.
    jq_StopAnimating();
    setImage(nullptr);

    std::vector<std::shared_ptr<UIImage>> frames;
    for (unsigned long k = 1; k <= frameCount; ++k) {
        // With three frames the indexes run 1, 2, 3, or 3, 2, 1 when reversed.
        const long index = static_cast<long>(reverse ? frameCount - k + 1 : k);
        if (auto frame = JQStyleSpec::getImageWithName(jq_AnimationImageNameFromNameTemplate(nameTemplate, index))) {
            frames.push_back(std::move(frame));
        }
    }
    const long stillIndex = reverse ? 1 : static_cast<long>(frameCount);
    if (frameCount > 0) setImage(JQStyleSpec::getImageWithName(jq_AnimationImageNameFromNameTemplate(nameTemplate, stillIndex)));

    // Counts the requested frames, not the loaded ones, so missing images do not shorten the
    // cycle: 12 frames at 0.1 s last about 1.2 s.
    const double duration = static_cast<double>(frameCount) * intervalSecond;
    setAnimationImages(std::move(frames));
    setAnimationDuration(duration);
    // For UIImageView a repeat count of 0 means without end.
    setAnimationRepeatCount(endless ? 0 : 1);
    startAnimating();
    isAnimating_ = true;

    // The transaction's completion: when the first run of the frames is over.
    const uint64_t generation = ++animationGeneration_;
    if (completion) {
        std::weak_ptr<NSObject> token = foregroundObserver_;
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(duration * 1e9)), dispatch_get_main_queue(),
                       [this, token, generation, completion = std::move(completion)] {
                           // The token is tested before the generation, since reading
                           // animationGeneration_ needs a living view. After a stop or a new start
                           // the completion is dropped, not called with false.
                           if (token.expired() || generation != animationGeneration_) return;
                           completion(true);
                       });
    }
}

void JQAnimatedImageView::jq_StopAnimating() {
    stopAnimating();
    isAnimating_ = false;
    ++animationGeneration_;
}

// Leaves the generation alone, so a pending completion still fires at its original time.
void JQAnimatedImageView::restartAnimation() {
    if (isAnimating_) startAnimating();
}
