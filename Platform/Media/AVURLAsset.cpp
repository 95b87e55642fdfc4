/*
 * Answers duration and track questions from a single probe of the movie's header. Each query goes
 * through kvLoad(), so the first one may block its thread on file or network reading, and the rest
 * use the kept result.
 */
#include "Media/AVURLAsset.h"

#include <cmath>

#include "Media/AVError.h"

OBJC_REGISTER(AVURLAsset);

namespace {

// Turns the stored picture upright and shifts it back to the origin: for 1920x1080 at 90 degrees,
// (0,0) goes to (1080,0) and (1920,1080) to (0,1920), filling a 1080x1920 box.
CGAffineTransform rotationTransform(int degrees, CGSize size) {
    switch (degrees) {
        case 90: return CGAffineTransform{0, 1, -1, 0, size.height, 0};
        case 180: return CGAffineTransform{-1, 0, 0, -1, size.width, size.height};
        case 270: return CGAffineTransform{0, -1, 1, 0, 0, size.width};
        default: return CGAffineTransformIdentity;
    }
}

}  // namespace

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::shared_ptr<NSURL>& url) {
    return std::make_shared<AVURLAsset>(url);
}

std::string AVURLAsset::kvLocation() const {
    if (!url_) return "";
    if (url_->isFileURL()) return url_->path();
    const std::string scheme = url_->scheme();
    if (scheme == "http" || scheme == "https" || scheme == "HTTP" || scheme == "HTTPS") return url_->absoluteString();
    return "";
}

const KVMediaInfo* AVURLAsset::kvLoad(NSErrorPtr* error) const {
    // Threads arriving during the probe wait for it. A failure is kept too, so a failed asset is
    // not probed again.
    std::call_once(once_, [this] {
        const std::string location = kvLocation();
        if (location.empty()) {
            error_ = KVMediaError(AVErrorContentIsUnavailable, "not a file or an http(s) address");
            return;
        }
        std::string reason;
        info_ = KVProbeMedia(location, &reason, &cancelled_);
        if (!info_) error_ = KVMediaError(AVErrorFileFormatNotRecognized, reason);
    });
    NSErrorSet(error, error_);
    // Points into info_, which is written only once, so the pointer holds for the asset's
    // lifetime.
    return info_ ? &*info_ : nullptr;
}

std::optional<double> AVURLAsset::loadDuration(NSErrorPtr* error) const {
    const KVMediaInfo* info = kvLoad(error);
    if (!info) return std::nullopt;
    return info->duration;
}

CMTime AVURLAsset::duration() const {
    const KVMediaInfo* info = kvLoad();
    return info ? CMTimeMakeWithSeconds(info->duration, 600) : kCMTimeInvalid;
}

std::vector<std::shared_ptr<AVAssetTrack>> AVURLAsset::tracks() const {
    std::vector<std::shared_ptr<AVAssetTrack>> out;
    const KVMediaInfo* info = kvLoad();
    if (!info) return out;
    // Null, not an exception, if no shared_ptr owns the asset.
    const auto self = std::dynamic_pointer_cast<AVAsset>(std::const_pointer_cast<NSObject>(weak_from_this().lock()));
    for (const auto& t : info->tracks) {
        if (t.kind == KVMediaTrackInfo::Kind::Other) continue;
        const bool video = t.kind == KVMediaTrackInfo::Kind::Video;
        const CGSize size = CGSizeMake(t.width, t.height);
        // A track without its own length takes the movie's: 0 in a 12.5 s movie becomes 7500/600.
        const double length = t.duration > 0 ? t.duration : info->duration;
        // Stream indexes start at 0 and track IDs at 1.
        out.push_back(std::make_shared<AVAssetTrack>(
            video ? AVMediaTypeVideo : AVMediaTypeAudio, t.streamIndex + 1, video ? size : CGSizeZero,
            video ? rotationTransform(t.rotation, size) : CGAffineTransformIdentity, static_cast<float>(t.frameRate),
            CMTimeRangeMake(kCMTimeZero, CMTimeMakeWithSeconds(length, 600))));
        out.back()->kvSetAsset(self);
    }
    return out;
}
