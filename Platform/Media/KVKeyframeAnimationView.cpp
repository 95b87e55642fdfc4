/*
 * Plays a vector animation in a view. JSON text becomes an rlottie animation; while it plays, a
 * repeating timer turns the time elapsed since the start into a frame number and asks for a redraw
 * whenever that number changes. Drawing renders that frame into a cairo surface sized in device
 * pixels and keeps the picture for later redraws of the same frame and size. The frame number is
 * the only link between timing and drawing, so loading, stopping and ticking all act on the
 * display through it.
 */
#include "Media/KVKeyframeAnimationView.h"

#include <cairo.h>
#include <rlottie.h>

#include <algorithm>
#include <cmath>

#include "Dispatch/KVClock.h"
#include "Foundation/NSFileManager.h"
#include "Graphics/CGContext.h"
#include "Graphics/CGImage.h"

OBJC_REGISTER(KVKeyframeAnimationView);

KVKeyframeAnimationView::KVKeyframeAnimationView() { setOpaque(false); }

KVKeyframeAnimationView::~KVKeyframeAnimationView() {
    // The timer's block holds the view only weakly, so the timer can outlive it and has to be
    // ended here.
    if (timer_) timer_->invalidate();
}

std::shared_ptr<KVKeyframeAnimationView> KVKeyframeAnimationView::animationNamed(const std::string& name,
                                                                                 const std::shared_ptr<NSBundle>& bundle) {
    auto view = std::make_shared<KVKeyframeAnimationView>();
    const auto from = bundle ? bundle : NSBundle::mainBundle();
    if (const auto path = from ? from->pathForResource(name, "json") : std::nullopt) {
        const auto data = NSFileManager::defaultManager()->contentsAtPath(*path);
        view->setAnimationJSON(data ? std::string(data->begin(), data->end()) : std::string());
    }
    return view;
}

bool KVKeyframeAnimationView::setAnimationJSON(const std::string& json) {
    // Comes before the swap: the running timer's interval and the current frame number belong to
    // the old animation.
    stop();
    // Not cached by key: every view owns the animation it was given.
    animation_ = rlottie::Animation::loadFromData(json, "", "", false);
    // The kept picture is matched by frame and size alone, so without this a new animation could
    // show the old one's frame 0.
    drawn_.reset();
    // tick() subtracts 1 from the frame count, which would wrap at 0, and play() and duration()
    // divide by the rate. The negated test also rejects NaN.
    if (animation_ && (animation_->totalFrame() == 0 || !(animation_->frameRate() > 0))) animation_.reset();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    return animation_ != nullptr;
}

size_t KVKeyframeAnimationView::frameCount() const { return animation_ ? animation_->totalFrame() : 0; }
double KVKeyframeAnimationView::frameRate() const { return animation_ ? animation_->frameRate() : 0; }
double KVKeyframeAnimationView::duration() const {
    return animation_ ? static_cast<double>(frameCount()) / frameRate() : 0;
}
size_t KVKeyframeAnimationView::currentFrame() const { return frame_; }

void KVKeyframeAnimationView::play() {
    if (!animation_) return;
    stopTimer();
    playing_ = true;
    startedAt_ = KVClock::monotonicNow();
    frame_ = 0;
    setNeedsDisplay();
    // shared_from_this() needs the view to be owned by a shared_ptr already.
    std::weak_ptr<KVKeyframeAnimationView> weak = std::static_pointer_cast<KVKeyframeAnimationView>(shared_from_this());
    timer_ = NSTimer::scheduledTimerWithTimeInterval(1.0 / frameRate(), true, [weak](const std::shared_ptr<NSTimer>&) {
        if (auto self = weak.lock()) self->tick();
    });
}

void KVKeyframeAnimationView::stopTimer() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void KVKeyframeAnimationView::stop() {
    stopTimer();
    playing_ = false;
    if (frame_ != 0) {
        frame_ = 0;
        setNeedsDisplay();
    }
}

void KVKeyframeAnimationView::tick() {
    if (!playing_ || !animation_) return;
    const size_t last = frameCount() - 1;
    const double elapsed = std::max(0.0, KVClock::monotonicNow() - startedAt_);
    // The frame comes from the clock, not from counting ticks, so a late tick skips frames instead
    // of slowing playback. The small addend absorbs rounding: at 30 frames a second, 0.09999999 s
    // gives 2.9999997, which would floor to 2 but now gives 3.
    const size_t frame = std::min(last, static_cast<size_t>(std::floor(elapsed * frameRate() + 1e-6)));
    if (frame != frame_) {
        frame_ = frame;
        setNeedsDisplay();
    }
    if (frame == last) {
        // Not stop(), which would rewind to frame 0.
        playing_ = false;
        stopTimer();
    }
}

CGSize KVKeyframeAnimationView::intrinsicContentSize() const {
    if (!animation_) return UIView::intrinsicContentSize();
    size_t w = 0, h = 0;
    animation_->size(w, h);
    return CGSizeMake(static_cast<CGFloat>(w), static_cast<CGFloat>(h));
}

void KVKeyframeAnimationView::drawRect(CGRect) {
    const CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context || !animation_) return;
    // As many pixels as the context gives the bounds, so the shapes are
    // drawn sharp at any scale.
    const CGAffineTransform ctm = CGContextGetCTM(context);
    // The length of the transformed x unit vector, so rotation doesn't matter: a scale of 2 turned
    // by 90 degrees has a = 0, b = ±2 and still gives 2. The same factor serves for the height.
    const double pixelsPerPoint = std::hypot(ctm.a, ctm.b);
    const CGRect b = bounds();
    const int width = static_cast<int>(std::lround(b.size.width * pixelsPerPoint));
    const int height = static_cast<int>(std::lround(b.size.height * pixelsPerPoint));
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
    // A view resting on a frame draws the picture it made last.
    if (drawn_ && drawn_->frame == frame_ && drawn_->width == width && drawn_->height == height) {
        CGContextDrawImage(context, b, drawn_->image);
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo returns an error surface rather than null on failure, and it still has to be
        // released.
        cairo_surface_destroy(surface);
        return;
    }
    cairo_surface_flush(surface);
    // rlottie writes premultiplied ARGB32, cairo's own layout; it keeps
    // the aspect and centres the animation in the surface.
    rlottie::Surface target(reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
                            static_cast<size_t>(width), static_cast<size_t>(height),
                            static_cast<size_t>(cairo_image_surface_get_stride(surface)));
    animation_->renderSync(frame_, target, true);
    const auto image = CGImage::createAdoptingSurface(surface);  // marks it dirty
    if (!image) {
        drawn_.reset();
        return;
    }
    drawn_ = Drawn{frame_, width, height, image};
    CGContextDrawImage(context, b, image);
}
