/*
 * Shows a player's pictures in a child layer, video_, placed by the gravity. setPlayer() registers
 * with the player, whose pictures arrive through kvShowFrame(), which sets the contents and has
 * layoutVideo() place them. The layer owns its player, while the player keeps only weak references
 * back, so no cycle forms.
 */
#include "Media/AVPlayerLayer.h"

#include <algorithm>

OBJC_REGISTER(AVPlayerLayer);

std::shared_ptr<AVPlayerLayer> AVPlayerLayer::playerLayerWithPlayer(const std::shared_ptr<AVPlayer>& player) {
    auto layer = std::make_shared<AVPlayerLayer>();
    layer->setPlayer(player);
    return layer;
}

// Clipping is needed for the fill gravity, where the picture is larger than the bounds.
AVPlayerLayer::AVPlayerLayer() : video_(std::make_shared<CALayer>()) { setMasksToBounds(true); }

AVPlayerLayer::~AVPlayerLayer() {
    if (player_) player_->removeLayer(this);
}

void AVPlayerLayer::setPlayer(std::shared_ptr<AVPlayer> player) {
    if (player == player_) return;
    if (player_) player_->removeLayer(this);
    player_ = std::move(player);
    // Clears the old player's picture before registering, so nothing the new player shows is
    // wiped.
    kvShowFrame(nullptr, CGSizeZero);
    // Needs a layer already owned by a shared_ptr, so a player cannot be set from the constructor.
    if (player_) player_->addLayer(std::static_pointer_cast<AVPlayerLayer>(shared_from_this()));
}

void AVPlayerLayer::setVideoGravity(std::string gravity) {
    if (gravity == videoGravity_) return;
    const std::string old = videoGravity_;
    videoGravity_ = std::move(gravity);
    layoutVideo();
    didChangeValueForKey("videoGravity", old, videoGravity_);
}

CGRect AVPlayerLayer::videoRect() const {
    const CGRect b = bounds();
    const CGSize s = presentationSize_;
    if (s.width <= 0 || s.height <= 0 || videoGravity_ == AVLayerVideoGravityResize) return b;
    const CGFloat sx = b.size.width / s.width, sy = b.size.height / s.height;
    // A 400x200 picture in 200x200 bounds has ratios 0.5 and 1: fit gives 200x100 at y 50, fill
    // gives 400x200 at x -100.
    const CGFloat scale = videoGravity_ == AVLayerVideoGravityResizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const CGFloat w = s.width * scale, h = s.height * scale;
    return CGRectMake(b.origin.x + (b.size.width - w) / 2, b.origin.y + (b.size.height - h) / 2, w, h);
}

void AVPlayerLayer::layoutVideo() {
    if (!shown_) return;
    video_->setFrame(videoRect());
}

void AVPlayerLayer::kvShowFrame(const CGImageRef& image, CGSize presentationSize) {
    shown_ = image;
    if (!image) {
        video_->setContents(nullptr);
        video_->removeFromSuperlayer();
        if (readyForDisplay_) {
            readyForDisplay_ = false;
            didChangeValueForKey("readyForDisplay", true, false);
        }
        return;
    }
    presentationSize_ = presentationSize;
    if (!video_->superlayer()) addSublayer(video_);
    video_->setContents(image);
    layoutVideo();
    // Observers hear only of the change, not of each frame.
    if (!readyForDisplay_) {
        readyForDisplay_ = true;
        didChangeValueForKey("readyForDisplay", false, true);
    }
}
