/*
 * Makes still pictures from a video, either blocking the caller or through a handler. The two
 * frame functions use the generator as they receive it, so orientation and tolerances depend on
 * how it was set up.
 */
#include "JQUI/Media/AVAssetImageGenerator+JQFrames.h"

std::shared_ptr<AVAssetImageGenerator> jq_defaultAssetImageGeneratorWithAsset(const std::shared_ptr<AVAsset>& asset) {
    auto generator = AVAssetImageGenerator::assetImageGeneratorWithAsset(asset);
    generator->setAppliesPreferredTrackTransform(true);
    return generator;
}

std::shared_ptr<UIImage> jq_generateImageAtTime(const std::shared_ptr<AVAssetImageGenerator>& generator, CMTime time) {
    if (!generator) return nullptr;
    CGImageRef frame = generator->copyCGImageAtTime(time, nullptr, nullptr);
    return frame ? UIImage::imageWithCGImage(frame) : nullptr;
}

void jq_generateCGImagesAsynchronouslyAtTime(const std::shared_ptr<AVAssetImageGenerator>& generator, CMTime time,
                                             std::function<void(std::shared_ptr<UIImage>)> handler) {
    if (!generator) return;
    generator->generateCGImagesAsynchronouslyForTimes(
        {time}, [handler](CMTime, CGImageRef frame, CMTime, AVAssetImageGeneratorResult result, NSErrorPtr) {
            if (!handler) return;
            // Both conditions must hold: a failed or cancelled request gives nullptr, as does a
            // success without a frame. One time is requested, so one answer comes.
            handler(result == AVAssetImageGeneratorResult::Succeeded && frame ? UIImage::imageWithCGImage(frame)
                                                                              : nullptr);
        });
}
