/*
 * Reads a GIF from the order module's bundle and builds an image from it, choosing between a still
 * and an animation by the number of frames.
 */
#include "QVOrder/QVOrderAnimatedImage.h"

#include <vector>

#include "Foundation/NSFileManager.h"
#include "Graphics/ImageIO.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

std::shared_ptr<UIImage> QVOrderAnimatedImage(const std::string& name) {
    // Only the module's own bundle: the main bundle's files are not its pictures.
    const auto bundle = NSBundle_jq_bundleNamed("QVOrder");
    if (!bundle || bundle == NSBundle::mainBundle()) return nullptr;
    const auto path = bundle->pathForResource(name, "gif");
    const auto bytes = path ? NSFileManager::defaultManager()->contentsAtPath(*path) : std::nullopt;
    if (!bytes) return nullptr;
    const CGImageSourceRef source = CGImageSourceCreateWithData(*bytes);
    const size_t frames = source ? CGImageSourceGetCount(source) : 0;
    // A single frame is decoded straight from the bytes; no frames means no image.
    if (frames <= 1) return frames == 1 ? UIImage::imageWithData(*bytes) : nullptr;
    std::vector<std::shared_ptr<UIImage>> pictures;
    double seconds = 0;
    for (size_t index = 0; index < frames; ++index) {
        auto picture = UIImage::imageWithCGImage(CGImageSourceCreateImageAtIndex(source, index));
        // A frame that cannot be decoded loses its delay too, so the total covers only the
        // pictures kept.
        if (!picture) continue;
        pictures.push_back(std::move(picture));
        seconds += source->delayTimeAtIndex(index);
    }
    // The animation takes one duration for the whole loop: three frames of 0.1 s give 0.3.
    return UIImage::animatedImageWithImages(pictures, seconds);
}
