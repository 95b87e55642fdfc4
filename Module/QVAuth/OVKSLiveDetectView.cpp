/*
 * Builds the liveness screen and moves it on with the kit's reports. create lays out the fixed
 * parts; showActionTips then takes the action sequence, adds the step dots, picture and prompt,
 * and starts the one-second timer that fills the ring through circular. Each report goes to
 * changeTipStatus, which updates the camera hint and, when an action is marked complete, moves
 * actionsCount_ along actions_ to choose the next picture, dot and sound. Picture and prompt exist
 * only after showActionTips, so the methods that touch them check for null first.
 */
#include "QVAuth/OVKSLiveDetectView.h"

#include <cmath>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Graphics/UIBezierPath.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "UIKit/CAShapeLayer.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(OVKSLiveDetectView);

namespace {

// Indexed by action digit and used both for the gif and the wav names. It must keep one entry for
// each digit actionDigit accepts, 0 to 4, because the lookups in changeTipStatus have no bounds
// check of their own.
const std::vector<std::string> kActionNames = {"", "turn-right", "turn-left", "open-mouth", "open-eyes"};

// The action digit of a sequence character, or -1 when it names none.
int actionDigit(char c) { return c >= '0' && c <= '4' ? c - '0' : -1; }

// What the kit's completed flag reads as, as a platform number or text would.
bool readsTrue(const nlohmann::json& value) {
    // Null, arrays and objects fall through to the last line and read as false. Any number but
    // zero is true, so 1 and -1 both count as completed.
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0;
    return value.is_string() && NSStringBoolValue(value.get_ref<const std::string&>());
}

// The integer a key reads as (0 for anything that is not a number).
int keyValue(const std::string& key) {
    // At most nine digits are let through, so the largest value, 999999999, fits a 32-bit int and
    // std::stoi cannot throw. "3" gives 3, while "-1" and "3a" both give 0, so the result is never
    // negative.
    if (key.empty() || key.size() > 9 || key.find_first_not_of("0123456789") != std::string::npos) return 0;
    return std::stoi(key);
}

std::string bundleFile(const std::string& name, const std::string& type) {
    if (name.empty()) return "";
    auto bundle = NSBundle_jq_bundleNamed("QVAuth");
    // A missing bundle ends like a missing file, in an empty path, which callers treat as nothing
    // to show or play.
    if (!bundle) return "";
    return bundle->pathForResource(name, type).value_or("");
}

}  // namespace

std::string OVKSLiveDetectView::promptForDigit(int digit) {
    static const char* prompts[] = {"请正对手机屏幕", "慢慢右转头", "慢慢左转头", "张张嘴", "眨眨眼"};
    // The range test comes before the lookup, so a digit outside the table never indexes the
    // array.
    return digit >= 0 && digit <= 4 ? prompts[digit] : "";
}

std::string OVKSLiveDetectView::hintForException(int code) {
    switch (code) {
        case 1: return "保持面部在框内";
        case 2: return "环境光线过暗";
        case 3: return "环境光线过亮";
        case 4: return "请勿抖动手机";
        default: return "";
    }
}

// The subviews are built here and not in the constructor because the button handlers need a weak
// pointer to the view, and an object still under construction has no shared owner to give one.
std::shared_ptr<OVKSLiveDetectView> OVKSLiveDetectView::create(CGRect frame) {
    auto view = std::make_shared<OVKSLiveDetectView>();
    view->setFrame(frame);
    view->setBackgroundColor(UIColor::whiteColor());
    view->actionsCount_ = 0;
    view->shouldPlay_ = true;
    view->imageArray_ = kActionNames;
    view->musicArray_ = kActionNames;
    // Runs after setFrame because the activity indicator is centred from the view's own frame,
    // while the other parts are placed from the screen size.
    view->customInitSubViews();
    view->seconds_ = 0;
    return view;
}

OVKSLiveDetectView::~OVKSLiveDetectView() {
    // The timer's block holds the view only weakly, so the view can be destroyed while the timer
    // still runs; this stops it at once instead of at its next tick.
    if (timer_) timer_->invalidate();
}

// Layout sizes are written for a 375-point-wide screen. On a 414-point one the factor is 1.104, so
// the 300-point preview becomes 331.2 points wide.
CGFloat OVKSLiveDetectView::scale() const { return UIScreen::mainScreen()->bounds().size.width / 375.0; }

void OVKSLiveDetectView::customInitSubViews() {
    const CGFloat s = scale();
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat SB = UIScreen::mainScreen()->statusBarHeight();
    const bool tall = SB == 44;
    // The preview starts at 94 points under a 44-point status bar and at 24 points under a
    // 20-point one.
    const CGFloat top = SB + (tall ? 50 : 4);

    cameraImage_ = std::make_shared<UIImageView>();
    cameraImage_->setFrame(CGRectMake((W - 300 * s) / 2, top, 300 * s, 400 * s));
    addSubview(cameraImage_);
    // The ring has the preview's size and x position but sits an eighth of the preview's height
    // lower, 50 points at scale 1.
    progressView_ = OVKSDottedLineProgress::create(CGRectMake((W - 300 * s) / 2, top + 400 * s / 8, 300 * s, 400 * s),
                                                   UIColor_colorWithHexAlphaColor("7C49F2"),
                                                   UIColor_colorWithHexAlphaColor("7C49F2"), 90, 4, 20);
    progressView_->setRoundStyle(true);
    progressView_->setShowProgressText(false);
    progressView_->setAnimationDuration(1);
    progressView_->setIncreaseFromLast(true);
    progressView_->setNotAnimated(false);
    progressView_->setSubdivCount(90);
    addSubview(progressView_);
    fuzzyImage_ = std::make_shared<UILabel>();
    fuzzyImage_->setBackgroundColor(UIColor::clearColor());
    // Sharing the preview's frame lets the band below use the same centre and radius as the round
    // cut-out.
    fuzzyImage_->setFrame(cameraImage_->frame());
    {
        auto band = CAShapeLayer::layer();
        // Angles grow clockwise on screen, so going counterclockwise from -35 to 215 degrees
        // passes over the top and spans 110 degrees. closePath joins the ends with a straight
        // chord, leaving a cap at the top of the circle: at scale 1 it reaches from y 70 to about
        // y 125 in the preview.
        auto arc = UIBezierPath::bezierPathWithArcCenter(CGPointMake(150 * s, 200 * s), 130 * s, -35 * M_PI / 180,
                                                         215 * M_PI / 180, false);
        arc.closePath();
        band->path = arc.CGPath();
        band->fillColor = UIColor_colorWithHexString("E2E2E2", 0.9f).CGColor();
        fuzzyImage_->layer()->addSublayer(band);
    }
    addSubview(fuzzyImage_);

    backBarButton_ = std::make_shared<UIButton>();
    backBarButton_->setImage(UIImage_jq_imageNamed("ico_back", "QVAuth"), UIControlStateNormal);
    backBarButton_->setImage(UIImage_jq_imageNamed("ico_back", "QVAuth"), UIControlStateHighlighted);
    backBarButton_->setAccessibilityLabel("返回");
    backBarButton_->setFrame(CGRectMake(20 * s, tall ? SB : SB + 10, 24 * s, 24 * s));
    // The view owns the buttons and the buttons keep their handlers, so a strong pointer here
    // would form a cycle and the view would never be freed.
    std::weak_ptr<OVKSLiveDetectView> weakSelf = self_as<OVKSLiveDetectView>();
    backBarButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->doBack();
        },
        UIControlEventTouchUpInside);
    addSubview(backBarButton_);

    voiceButton_ = std::make_shared<UIButton>();
    voiceButton_->setImage(UIImage_jq_imageNamed("ico_voice_open", "QVAuth"), UIControlStateNormal);
    voiceButton_->setAccessibilityLabel("声音");
    // Mirrors the back button: the same 20-point margin from the right edge, and the same vertical
    // centre, since half of its 24-point height is taken off the back button's middle.
    voiceButton_->setFrame(CGRectMake(W - 20 * s - 24 * s, CGRectGetMidY(backBarButton_->frame()) - 12 * s, 24 * s, 24 * s));
    voiceButton_->addActionForControlEvents(
        [weakSelf](UIControl&) {
            if (auto self = weakSelf.lock()) self->openVoiceButton();
        },
        UIControlEventTouchUpInside);
    addSubview(voiceButton_);

    activityIndicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::Gray);
    activityIndicator_->setColor(UIColor::blueColor());
    activityIndicator_->setFrame(CGRectMake(frame().size.width / 2 - 100, frame().size.height / 2 - 100, 200, 200));
    addSubview(activityIndicator_);

    if (!navTitleLabel_) {
        navTitleLabel_ = std::make_shared<UILabel>();
        navTitleLabel_->setText("人脸识别");
        navTitleLabel_->setTextAlignment(NSTextAlignmentCenter);
        navTitleLabel_->setFont(UIFont::systemFontOfSizeWeight(18, UIFontWeightRegular));
        navTitleLabel_->setTextColor(UIColor_colorWithHexAlphaColor("333333"));
        navTitleLabel_->setFrame(CGRectMake(W / 2 - 100, CGRectGetMidY(backBarButton_->frame()) - 12, 200, 24));
        addSubview(navTitleLabel_);
    }
    // Needs cameraImage_ to exist, as both shape layers are added to its layer.
    transparentCutRoundArea();
}

void OVKSLiveDetectView::transparentCutRoundArea() {
    const CGFloat s = scale();
    auto mask = CAShapeLayer::layer();
    auto path = UIBezierPath::bezierPathWithRect(CGRectMake(0, 0, 300 * s, 400 * s));
    // With the even-odd rule the area inside both rectangle and circle stays unfilled, so white
    // covers only what lies outside the circle. Under the default non-zero rule the circle would
    // be filled too and hide the preview. The hole is one point smaller than the outline's radius,
    // so no gap shows between mask and outline.
    path.appendPath(UIBezierPath::bezierPathWithArcCenter(CGPointMake(150 * s, 200 * s), 130 * s - 1, 0, 2 * M_PI, true));
    mask->path = path.CGPath();
    mask->fillRule = kCAFillRuleEvenOdd;
    mask->fillColor = UIColor::whiteColor().CGColor();
    mask->strokeColor = UIColor::whiteColor().CGColor();
    cameraImage_->layer()->addSublayer(mask);
    auto outline = CAShapeLayer::layer();
    outline->path = UIBezierPath::bezierPathWithArcCenter(CGPointMake(150 * s, 200 * s), 130 * s, 0, 2 * M_PI, true).CGPath();
    outline->strokeColor = UIColor::whiteColor().CGColor();
    // A shape layer fills with black by default; without clearing this the outline would cover the
    // preview.
    outline->fillColor = std::nullopt;
    cameraImage_->layer()->addSublayer(outline);
}

void OVKSLiveDetectView::showActionTips(const std::string& actions) {
    actions_ = actions;
    const CGFloat s = scale();
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    const CGFloat H = UIScreen::mainScreen()->bounds().size.height;
    const bool tall = UIScreen::mainScreen()->statusBarHeight() == 44;
    // Must follow the assignment of actions_, whose length sets the number of dots.
    initActionIndexView();
    actionIndexView_->setFrame(CGRectMake(0, H - 45 * s - (tall ? 34 : 0), W, 20 * s));
    if (!frontImage_) {
        frontImage_ = std::make_shared<UIImageView>();
        frontImage_->setImage(UIImage_jq_imageNamed("pic_front", "QVAuth"));
        addSubview(frontImage_);
        actionImage_ = std::make_shared<UIImageView>();
        addSubview(actionImage_);
        actionsText_ = std::make_shared<UILabel>();
        actionsText_->setFont(UIFont::systemFontOfSizeWeight(20, UIFontWeightRegular));
        actionsText_->setTextColor(UIColor::blackColor());
        actionsText_->setNumberOfLines(0);
        actionsText_->setTextAlignment(NSTextAlignmentCenter);
        addSubview(actionsText_);
    }
    // Everything above the dots is stacked upward from their frame, so that frame has to be set
    // first. On a 375 by 667 screen with a 20-point status bar the dots start at y 622, the
    // picture at 466 and the prompt at 434.
    const CGFloat pictureTop = actionIndexView_->frame().origin.y - 16 * s - 140 * s;
    frontImage_->setFrame(CGRectMake(W / 2 - 70 * s, pictureTop, 140 * s, 140 * s));
    actionImage_->setFrame(frontImage_->frame());
    actionsText_->setFrame(CGRectMake(0, pictureTop - 4 * s - 28, W, 28));
    showFrontImage();
    // A timer left running from an earlier call would advance seconds_ alongside the new one and
    // fill the ring too fast.
    if (timer_) timer_->invalidate();
    std::weak_ptr<OVKSLiveDetectView> weakSelf = self_as<OVKSLiveDetectView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](const auto& timer) {
        auto self = weakSelf.lock();
        if (!self) {
            timer->invalidate();
            return;
        }
        self->circular();
    });
}

void OVKSLiveDetectView::initActionIndexView() {
    if (actionIndexView_) actionIndexView_->removeFromSuperview();
    actionIndexView_ = std::make_shared<UIView>();
    addSubview(actionIndexView_);
    indexViewArray_.clear();
    const CGFloat s = scale();
    const CGFloat W = UIScreen::mainScreen()->bounds().size.width;
    // Signed on purpose: with an unsigned size, c - 2 would wrap round to a huge number for an
    // empty sequence.
    const long c = static_cast<long>(actions_.size());
    // The first character gets no dot, so c characters make c - 1 dots, each 10 wide with gaps of
    // 20. For four characters at scale 1 that is 70 points, which on a 375-point screen leaves a
    // padding of 152.5 and puts the dots at 152.5, 182.5 and 212.5.
    leftPadding_ = (W - s * (20 * c - 40) - s * 10 * (c - 1)) / 2;
    // Without a dot, front() below would be undefined on the empty vector.
    if (c < 2) return;
    for (long i = 0; i <= c - 2; ++i) {
        auto dot = std::make_shared<UILabel>();
        dot->setBackgroundColor(UIColor_colorWithHexAlphaColor("dde3ef"));
        dot->setTextColor(UIColor::whiteColor());
        dot->setTextAlignment(NSTextAlignmentCenter);
        dot->setFont(UIFont::systemFontOfSizeWeight(14, UIFontWeightRegular));
        dot->layer()->setCornerRadius(5 * s);
        dot->setClipsToBounds(true);
        dot->setFrame(CGRectMake(leftPadding_ + 30 * s * i, 5 * s, 10 * s, 10 * s));
        actionIndexView_->addSubview(dot);
        indexViewArray_.push_back(dot);
    }
    auto& first = indexViewArray_.front();
    first->setText("1");
    first->setBackgroundColor(UIColor_colorWithHexAlphaColor("2B63FF"));
    first->layer()->setCornerRadius(10 * s);
    // The current dot doubles in size; moving it 5 points left and 5 up keeps its centre where the
    // small dot's was.
    first->setFrame(CGRectMake(leftPadding_ - 5 * s, 0, 20 * s, 20 * s));
}

// k counts dots from zero. Dots before k shrink to plain blue ones and dot k grows and shows k +
// 1; later dots are left alone, so the row reads correctly only while k rises from call to call. A
// k past the end just marks all dots as passed.
void OVKSLiveDetectView::showActionIndex(size_t k) {
    const CGFloat s = scale();
    for (size_t i = 0; i < indexViewArray_.size() && i <= k; ++i) {
        auto& dot = indexViewArray_[i];
        dot->setBackgroundColor(UIColor_colorWithHexAlphaColor("2B63FF"));
        if (i < k) {
            dot->setText("");
            dot->layer()->setCornerRadius(5 * s);
            dot->setFrame(CGRectMake(leftPadding_ + 30 * s * i, 5 * s, 10 * s, 10 * s));
        } else {
            dot->setText(NSStringFormat("%d", static_cast<int>(k + 1)));
            dot->layer()->setCornerRadius(10 * s);
            dot->setFrame(CGRectMake(leftPadding_ + 30 * s * i - 5 * s, 0, 20 * s, 20 * s));
        }
    }
}

void OVKSLiveDetectView::changeTipStatus(const nlohmann::json& userInfo) {
    const nlohmann::json* exception = nullptr;
    if (userInfo.is_object()) {
        auto it = userInfo.find("exception");
        if (it != userInfo.end() && !it->is_null()) exception = &*it;
    }
    // A missing and a null exception both arrive as nullptr, which clears the hint from an earlier
    // report.
    showCameraExceptionLabel(exception);

    // Stays 0 for a report without an action, so the prompt then falls back to the one for digit
    // 0.
    int digit = 0;
    if (userInfo.is_object()) {
        auto action = userInfo.find("action");
        if (action != userInfo.end() && action->is_object() && !action->empty()) {
            // Only the first entry is read: its key is the action digit and its value the
            // completed flag.
            const auto first = action->begin();
            digit = keyValue(first.key());
            if (readsTrue(first.value())) {
                ++actionsCount_;
                // With the sequence "023", completing the first action makes the count 1, which
                // picks digit 2 and dot 0; the next picks digit 3 and dot 1. After the last one
                // the count equals the length and picture, dots and sound stay as they are.
                if (actionsCount_ < actions_.size()) {
                    // The sequence comes from outside: a character that names
                    // no action moves the step on and keeps picture and sound.
                    const int next = actionDigit(actions_[actionsCount_]);
                    if (next >= 0) showActionImage(imageArray_[static_cast<size_t>(next)]);
                    showActionIndex(actionsCount_ - 1);
                    if (next >= 0) playActionMusic(musicArray_[static_cast<size_t>(next)]);
                }
            }
        }
    }
    // A digit above 4 keeps the previous prompt. The text is stored even before the label exists,
    // so statusText() is current either way.
    if (digit >= 0 && digit <= 4) statusText_ = promptForDigit(digit);
    if (actionsText_) actionsText_->setText(statusText_);
}

void OVKSLiveDetectView::showCameraExceptionLabel(const nlohmann::json* exception) {
    if (exception) {
        if (!detectExceptionLabel_) {
            detectExceptionLabel_ = std::make_shared<UILabel>();
            detectExceptionLabel_->setFont(UIFont::systemFontOfSize(14));
            detectExceptionLabel_->setTextColor(UIColor::whiteColor());
            detectExceptionLabel_->setTextAlignment(NSTextAlignmentCenter);
            const CGRect ring = progressView_->frame();
            // The offset of 50 from the ring's top puts the text inside the grey cap: at scale 1
            // it covers y 100 to 115 of the preview.
            detectExceptionLabel_->setFrame(CGRectMake(ring.origin.x, ring.origin.y + 50, ring.size.width, 15));
            addSubview(detectExceptionLabel_);
        }
        int code = 0;
        if (exception->is_number())
            code = KVJSONInteger<int>(*exception).value_or(0);
        else if (exception->is_string()) code = keyValue(exception->get<std::string>());
        // The code may come as a number or as text; anything unreadable becomes 0, which has no
        // hint, yet the grey band is still shown.
        detectExceptionLabel_->setText(hintForException(code));
        fuzzyImage_->setHidden(false);
    } else {
        if (detectExceptionLabel_) detectExceptionLabel_->setText("");
        fuzzyImage_->setHidden(true);
    }
}

void OVKSLiveDetectView::showActionImage(const std::string& name) {
    if (frontImage_) frontImage_->setHidden(true);
    if (!actionImage_) return;
    actionImage_->setHidden(false);
    actionImageName_ = name;
    const std::string path = bundleFile(name, "gif");
    // A name without a file clears the picture, so the previous action's image does not linger.
    actionImage_->setImage(path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path));
}

void OVKSLiveDetectView::showFrontImage() {
    if (frontImage_) frontImage_->setHidden(false);
    if (actionImage_) actionImage_->setHidden(true);
}

void OVKSLiveDetectView::playActionMusic(const std::string& name) {
    const std::string path = bundleFile(name, "wav");
    // The player is kept in a member because playback ends when an AVAudioPlayer is released.
    // Assigning here also lets go of the previous step's player, even when the new name has no
    // file.
    player_ = path.empty() ? nullptr : AVAudioPlayer::initWithContentsOfURL(NSURL::fileURLWithPath(path));
    if (!player_) return;
    player_->prepareToPlay();
    if (shouldPlay_) player_->play();
    else player_->stop();
}

void OVKSLiveDetectView::openVoiceButton() {
    // Only the flag and the icon change here; playActionMusic reads the flag when the next step's
    // sound is due.
    shouldPlay_ = !shouldPlay_;
    voiceButton_->setImage(UIImage_jq_imageNamed(shouldPlay_ ? "ico_voice_open" : "ico_voice_close", "QVAuth"),
                           UIControlStateNormal);
}

void OVKSLiveDetectView::circular() {
    ++seconds_;
    if (seconds_ < 20) {
        // The first tick shows 0.10 and the nineteenth 1.0, so the ring is full one tick before
        // the twentieth resets the counter and stops the timer.
        progressView_->setProgress((seconds_ + 1) * 0.05);
        return;
    }
    seconds_ = 0;
    if (timer_) timer_->invalidate();
}

void OVKSLiveDetectView::doBack() {
    // The delegate is held weakly, so a tap after it has gone does nothing.
    if (auto d = delegate_.lock()) d->backBarButtonPressed();
}
