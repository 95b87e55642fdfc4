// The pictures of the "QVVideoPlayer" resource bundle: the play indicator
// ("play_button"), the slider's thumb while touched ("img_anniu"), the like
// icon ("qv_video_unlike") and the liked one ("qv_video_like"). A picture
// the bundle does not hold is drawn here.
#pragma once

#include <memory>
#include <string>

#include "UIKit/UIImage.h"

inline constexpr const char* kQVVideoPlayerBundleName = "QVVideoPlayer";

std::shared_ptr<UIImage> QVVideoPlayerImageNamed(const std::string& name);
