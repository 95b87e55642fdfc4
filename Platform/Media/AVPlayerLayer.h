// The layer that shows a player's pictures: the current decoded frame is
// the contents of a sublayer placed by the video gravity (fit, fill or
// stretch) inside the layer's bounds, which the view renderer draws like any
// layer. Observable keys: "readyForDisplay" (true once a frame is shown),
// "videoGravity".
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "Media/AVPlayer.h"
#include "Runtime/Runtime.h"
#include "UIKit/CALayer.h"

inline const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
inline const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
inline const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

class AVPlayerLayer : public CALayer {
    OBJC_CLASS(AVPlayerLayer, CALayer)
public:
    static std::shared_ptr<AVPlayerLayer> playerLayerWithPlayer(const std::shared_ptr<AVPlayer>& player);
    AVPlayerLayer();
    ~AVPlayerLayer() override;
    const std::shared_ptr<AVPlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<AVPlayer> player);
    const std::string& videoGravity() const { return videoGravity_; }
    void setVideoGravity(std::string gravity);
    bool isReadyForDisplay() const { return readyForDisplay_; }
    // Where the picture lies inside the bounds for the gravity.
    CGRect videoRect() const;
    // Places the picture again after the bounds changed.
    void layoutVideo();

    // The player's hand-over of a new picture (nullptr: none).
    void kvShowFrame(const CGImageRef& image, CGSize presentationSize);
    const CGImageRef& kvShownImage() const { return shown_; }

private:
    std::shared_ptr<AVPlayer> player_;
    std::shared_ptr<CALayer> video_;
    std::string videoGravity_ = AVLayerVideoGravityResizeAspect;
    CGImageRef shown_;
    CGSize presentationSize_{};
    bool readyForDisplay_ = false;
};
