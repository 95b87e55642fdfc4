/*
 * Draws a ring of dashes and moves its lit part towards a target value. setProgress stores the
 * target and works out a step per frame; a repeating timer then calls countingAction, which
 * advances fakeProgress_ and asks for a redraw until dealWithLast settles on the target and ends
 * the timer. Drawing reads fakeProgress_, not progress_, for both the dash colours and the text.
 * The timer holds the view weakly, so the object has to be owned by a shared_ptr when an animation
 * starts.
 */
#include "QVAuth/OVKSDottedLineProgress.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSString.h"
#include "Graphics/CGContext.h"
#include "Graphics/NSAttributedString.h"

OBJC_REGISTER(OVKSDottedLineProgress);

namespace {
constexpr double kFramesPerSecond = 30;
}

std::shared_ptr<OVKSDottedLineProgress> OVKSDottedLineProgress::create(CGRect frame, UIColor startColor,
                                                                       UIColor endColor, double startAngleDegrees,
                                                                       double strokeWidth, double strokeLength) {
    auto ring = std::make_shared<OVKSDottedLineProgress>(frame);
    ring->startColor_ = startColor;
    ring->endColor_ = endColor;
    // The constructor has already run initialization, which points the start angle at the top, so
    // the given angle must be written afterwards. 0 degrees means three o'clock.
    ring->startAngle_ = startAngleDegrees * M_PI / 180;
    ring->strokeWidth_ = strokeWidth;
    ring->strokeLength_ = strokeLength;
    return ring;
}

OVKSDottedLineProgress::~OVKSDottedLineProgress() {
    if (playLink_) playLink_->invalidate();
}

void OVKSDottedLineProgress::initialization() {
    const CGRect f = frame();
    // Radius and font size are taken from the frame once, at construction; a later resize does not
    // recompute them here.
    radius_ = std::min(f.size.width, f.size.height) / 2;
    startAngle_ = -M_PI / 2;
    textFont_ = UIFont::systemFontOfSize(0.15 * f.size.width);
    setBackgroundColor(UIColor::clearColor());
}

void OVKSDottedLineProgress::setStrokeWidth(double v) {
    if (v == strokeWidth_) return;
    strokeWidth_ = v;
    setNeedsDisplay();
}

void OVKSDottedLineProgress::setStartAngle(double degrees) {
    const double radians = degrees * M_PI / 180;
    if (radians == startAngle_) return;
    startAngle_ = radians;
    setNeedsDisplay();
}

void OVKSDottedLineProgress::setPathBackColor(const UIColor& c) {
    if (c == pathBackColor_) return;
    pathBackColor_ = c;
    setNeedsDisplay();
}

void OVKSDottedLineProgress::setShowProgressText(bool v) {
    if (v == showProgressText_) return;
    showProgressText_ = v;
    setNeedsDisplay();
}

UIColor OVKSDottedLineProgress::getGradientColor(double t) const {
    CGFloat r1 = 0, g1 = 0, b1 = 0, a1 = 0, r2 = 0, g2 = 0, b2 = 0, a2 = 0;
    startColor_.getRed(&r1, &g1, &b1, &a1);
    endColor_.getRed(&r2, &g2, &b2, &a2);
    return UIColor::colorWithRed(r1 * (1 - t) + r2 * t, g1 * (1 - t) + g2 * t, b1 * (1 - t) + b2 * t,
                                 a1 * (1 - t) + a2 * t);
}

UIColor OVKSDottedLineProgress::dashColor(int32_t i) const {
    const int32_t n = std::max<int32_t>(subdivCount_, 3);
    // At 0.5 with 64 dashes lit is 32, so dashes 0 to 31 are coloured and dash 32 onwards gets the
    // background colour. With colorGradient_ set, dash 16 lies at 16 / 32, halfway between the two
    // colours: the gradient stretches over the lit part, not the full ring.
    const double lit = fakeProgress_ * subdivCount_;
    if (i >= lit) return pathBackColor_;
    return getGradientColor(colorGradient_ ? i / std::max(lit, 1.0) : fakeProgress_ * i / n);
}

std::string OVKSDottedLineProgress::progressText() const { return NSStringFormat("%.2f%%", fakeProgress_ * 100); }

void OVKSDottedLineProgress::drawRect(CGRect rect) {
    auto context = UIGraphicsGetCurrentContext();
    if (!context) return;
    if (auto bg = backgroundColor()) {
        CGContextSetFillColorWithColor(context, bg->CGColor());
        CGContextFillRect(context, bounds());
    }
    const int32_t n = std::max<int32_t>(subdivCount_, 3);
    // The ring sits on (radius, radius) of the view.
    for (int32_t i = 0; i < n; ++i) {
        const double a = startAngle_ + i * 2 * M_PI / n;
        const float c = std::cos(static_cast<float>(a));
        const float s = std::sin(static_cast<float>(a));
        // A round cap sticks out past the line's end by half its width, so the outer end moves in
        // by that much (2 for a width of 4) to stay within the radius.
        const double inset = roundStyle_ ? strokeWidth_ / 2 : 0;
        CGContextMoveToPoint(context, radius_ + (radius_ - inset) * c, radius_ + (radius_ - inset) * s);
        CGContextAddLineToPoint(context, radius_ + (radius_ - strokeLength_) * c, radius_ + (radius_ - strokeLength_) * s);
        CGContextSetLineWidth(context, strokeWidth_);
        CGContextSetLineCap(context, roundStyle_ ? kCGLineCapRound : kCGLineCapButt);
        CGContextSetStrokeColorWithColor(context, dashColor(i).CGColor());
        CGContextStrokePath(context);
    }
    if (showProgressText_) {
        NSParagraphStyle paragraph;
        paragraph.alignment = NSTextAlignmentCenter;
        NSAttributes attributes;
        attributes.font = textFont_;
        attributes.foregroundColor = textColor_;
        attributes.paragraphStyle = paragraph;
        NSAttributedString text(progressText(), attributes);
        const CGRect measured = text.boundingRectWithSize(CGSizeMake(frame().size.width, 1e6), 0);
        const CGRect f = frame();
        text.drawInRect(CGRectMake(std::floor((f.size.width - measured.size.width) / 2),
                                   std::floor((f.size.height - measured.size.height) / 2),
                                   std::floor(measured.size.width), std::floor(measured.size.height)));
    }
}

void OVKSDottedLineProgress::setProgress(double p) {
    // A target outside 0 to 1 is dropped and a running animation goes on untouched.
    if (p > 1 || p < 0) return;
    const double from = increaseFromLast_ ? progress_ : 0;
    fakeProgress_ = from;
    isReverse_ = from > p;
    progress_ = p;
    if (notAnimated_) {
        fakeProgress_ = p;
        setNeedsDisplay();
        return;
    }
    const double frames = animationDuration_ * kFramesPerSecond;
    // With the default 2 seconds there are 60 frames. animationSameTime_ spreads the distance over
    // all of them, so going from 0 to 0.6 moves 0.01 a frame; without it the step is 1 / 60 and
    // 0.6 takes about 36 frames. Counting on from 0.8 to 0.2 gives the same sizes with a minus
    // sign.
    if (!increaseFromLast_ && animationSameTime_) increaseValue_ = p / frames;
    else if (!increaseFromLast_) increaseValue_ = 1 / frames;
    else if (animationSameTime_) increaseValue_ = (p - from) / frames;
    else increaseValue_ = (from > p ? -1 : 1) / frames;
    // Two live timers would both advance fakeProgress_ and double the speed.
    if (playLink_) playLink_->invalidate();
    // The display's refresh, at the preferred 30 frames a second, on the main run loop.
    std::weak_ptr<OVKSDottedLineProgress> weakSelf = self_as<OVKSDottedLineProgress>();
    playLink_ = NSTimer::scheduledTimerWithTimeInterval(1 / kFramesPerSecond, true, [weakSelf](const auto& timer) {
        auto self = weakSelf.lock();
        if (!self) {
            timer->invalidate();
            return;
        }
        self->countingAction();
    });
}

void OVKSDottedLineProgress::countingAction() {
    fakeProgress_ += increaseValue_;
    setNeedsDisplay();
    // The direction picks the comparison; a falling count tested with >= would end on its first
    // tick.
    const bool down = increaseFromLast_ && isReverse_;
    if ((down && fakeProgress_ <= progress_) || (!down && fakeProgress_ >= progress_)) dealWithLast();
}

void OVKSDottedLineProgress::dealWithLast() {
    // Repeated additions may pass the target slightly, so the exact value is written back.
    fakeProgress_ = progress_;
    if (playLink_) {
        playLink_->invalidate();
        playLink_ = nullptr;
    }
    setNeedsDisplay();
}
