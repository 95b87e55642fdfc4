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
    const std::shared_ptr<AVPlayer>& player() const { return player_; }
    void setPlayer(std::shared_ptr<AVPlayer> player) { player_ = std::move(player); }
    const std::string& videoGravity() const { return videoGravity_; }
    void setVideoGravity(std::string gravity) { videoGravity_ = std::move(gravity); }
    // Whether the layer has a video frame to show. Movie files are read for
    // their duration only and no frame is ever decoded, so the layer stays
    // empty (transparent) while its player plays: what stands behind it is
    // what the screen shows.
    bool isReadyForDisplay() const { return false; }

private:
    std::shared_ptr<AVPlayer> player_;
    std::string videoGravity_ = AVLayerVideoGravityResizeAspect;
};
