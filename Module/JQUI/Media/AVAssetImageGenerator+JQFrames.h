// Frames of a video as pictures, upright by the track's orientation: what
// the video-cutting screen's strip of frames asks for.
#pragma once

#include <functional>
#include <memory>

#include "Media/AVAssetImageGenerator.h"
#include "UIKit/UIImage.h"

// A generator for the asset that turns frames upright (no size limit, the
// platform's default tolerances).
std::shared_ptr<AVAssetImageGenerator> jq_defaultAssetImageGeneratorWithAsset(const std::shared_ptr<AVAsset>& asset);
// The frame at `time`, now; nullptr when none was made.
std::shared_ptr<UIImage> jq_generateImageAtTime(const std::shared_ptr<AVAssetImageGenerator>& generator, CMTime time);
// The frame at `time`, later: the handler (when given) runs once, on the
// generator's own queue, with the picture or nullptr.
void jq_generateCGImagesAsynchronouslyAtTime(const std::shared_ptr<AVAssetImageGenerator>& generator, CMTime time,
                                             std::function<void(std::shared_ptr<UIImage>)> handler);
