/*
 * Draws a loading arc from two positions, head and end, counted in turns from the top of the
 * circle. startAnimating makes a repeating timer, each tick passes through drawPathAnimation,
 * which moves both positions, and their setters mark the view dirty so that drawRect strokes the
 * new arc. Equal positions mean an empty arc, so stopping is a matter of setting both to zero and
 * ending the timer.
 */
#include "JQUI/Feedback/OVKSNBActivityIndicatorView.h"

#include <cmath>

#include "JQStyle/JQStylePaletteColor.h"
#include "Graphics/UIBezierPath.h"

OBJC_REGISTER(OVKSNBActivityIndicatorView);

namespace {
// The steps are single-precision constants added to double positions.
constexpr double kStepSlowHead = 0.02f;
constexpr double kStepSlowEnd = 0.01f;
constexpr double kStepFastHead = 0.03f;
constexpr double kStepFastEnd = 0.015f;
constexpr double kStepCatchHead = 0.01f;
constexpr double kStepCatchEnd = 0.021f;
}  // namespace

OVKSNBActivityIndicatorView::OVKSNBActivityIndicatorView() : OVKSNBActivityIndicatorView(CGRectZero) {}

OVKSNBActivityIndicatorView::OVKSNBActivityIndicatorView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
}

OVKSNBActivityIndicatorView::~OVKSNBActivityIndicatorView() {
    // The run loop can outlast the spinner, so the timer is ended here rather than at its next
    // tick.
    if (timer_) timer_->invalidate();
}

std::shared_ptr<OVKSNBActivityIndicatorView> OVKSNBActivityIndicatorView::jq_indicator() {
    auto spinner = std::make_shared<OVKSNBActivityIndicatorView>(CGRectMake(0, 0, 18, 18));
    spinner->setColor(JQStylePaletteColor(&JQStyleConfiguration::brand));
    spinner->setLineWidth(1.5);
    return spinner;
}

void OVKSNBActivityIndicatorView::setHeadAnglePer(double turns) {
    headAnglePer_ = turns;
    setNeedsDisplay();
}

void OVKSNBActivityIndicatorView::setEndAnglePer(double turns) {
    endAnglePer_ = turns;
    setNeedsDisplay();
}

void OVKSNBActivityIndicatorView::startAnimating() {
    if (animating_) {
        // Ends the old timer first; otherwise two timers would move the arc at double speed.
        stopAnimating();
        // The arc is drawn, not animated by layers: nothing else to remove.
    }
    animating_ = true;
    setHeadAnglePer(0);
    setEndAnglePer(0);
    std::weak_ptr<OVKSNBActivityIndicatorView> weakSelf = self_as<OVKSNBActivityIndicatorView>();
    timer_ = NSTimer::scheduledTimerWithTimeInterval(kTickInterval, true,
                                                     [weakSelf](const std::shared_ptr<NSTimer>& timer) {
                                                         if (auto self = weakSelf.lock()) self->drawPathAnimation(timer);
                                                         else timer->invalidate();
                                                     });
    // Undoes the hiding that stopAnimating does when hidesWhenStopped is set, including in a
    // restart.
    if (isHidden()) setHidden(false);
}

void OVKSNBActivityIndicatorView::stopAnimating() {
    animating_ = false;
    setHeadAnglePer(0);
    setEndAnglePer(0);
    if (timer_ && timer_->isValid()) timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped_) setHidden(true);
}

// One round takes 111 ticks of 0.018 s. The head leads to 0.28 against 0.14, then to 1.42 against
// 0.71, the longest arc; then the end moves faster and closes up to about 1.95 against 2.01. The
// next tick starts over at the first step, not at zero, so no empty frame shows.
void OVKSNBActivityIndicatorView::drawPathAnimation(const std::shared_ptr<NSTimer>&) {
    double head = headAnglePer_;
    double end = endAnglePer_;
    if (head >= 0 && head < 0.26) {
        head += kStepSlowHead;
        end += kStepSlowEnd;
    } else if (head >= 0.26 && head < 1.4) {
        head += kStepFastHead;
        end += kStepFastEnd;
    } else if (head >= 1.4 && head < 2) {
        head += kStepCatchHead;
        end += kStepCatchEnd;
    } else {
        head = kStepSlowHead;
        end = kStepSlowEnd;
    }
    setHeadAnglePer(head);
    setEndAnglePer(end);
}

void OVKSNBActivityIndicatorView::drawRect(CGRect) {
    // Writes the fields directly: the setters would ask for another redraw from inside drawing.
    if (headAnglePer_ < 0) headAnglePer_ = 0;
    if (endAnglePer_ < 0) endAnglePer_ = 0;
    if (headAnglePer_ <= endAnglePer_) return;  // an empty arc
    const CGFloat width = lineWidth_ == 0 ? 2 : lineWidth_;
    const CGRect b = bounds();
    const CGPoint centre = CGPointMake(CGRectGetMidX(b), CGRectGetMidY(b));
    // The inset of a full line width keeps the stroke inside the bounds: 18 points wide with line
    // width 1.5 gives radius 7.5 and an outer edge at 8.25.
    const CGFloat radius = b.size.width / 2 - width;
    // Angle zero points right and y grows downwards, so three quarters of a turn is the top;
    // position 0.25 then lies at the right.
    const CGFloat top = 3 * M_PI / 2;
    UIBezierPath path = UIBezierPath::bezierPathWithArcCenter(centre, radius, endAnglePer_ * 2 * M_PI + top,
                                                             headAnglePer_ * 2 * M_PI + top, true);
    path.setLineWidth(width);
    color_.value_or(UIColor::lightGrayColor()).setStroke();
    path.stroke();
}

void OVKSNBActivityIndicatorView::willMoveToSuperview(const std::shared_ptr<UIView>& newSuperview) {
    // Moving straight to another superview keeps the arc turning. After a removal, startAnimating
    // has to be called again.
    if (!newSuperview) stopAnimating();
    UIView::willMoveToSuperview(newSuperview);
}
