/*
 * Turns image bytes into a picture decoded at the size the caller asks for. KVImageCodersManager
 * asks its coders in order, newest first, and the one that recognises the leading bytes decodes
 * them through imageFromSource. That function gets its pixel size from KVImageTargetSize, which
 * forView can build from a view. The coder list is the mutable state shared between threads,
 * guarded by the manager's mutex.
 */
#include "JQWebImage/Loader/KVImageCoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Graphics/ImageIO.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIView.h"

namespace {

// The length test comes first, so memcmp never reads past the end of short or empty data.
bool startsWith(const NSData& data, size_t offset, const char* magic) {
    const size_t n = std::strlen(magic);
    return data.size() >= offset + n && std::memcmp(data.data() + offset, magic, n) == 0;
}

bool isWebP(const NSData& data) { return startsWith(data, 0, "RIFF") && startsWith(data, 8, "WEBP"); }

bool isJPEG(const NSData& data) { return startsWith(data, 0, "\xFF\xD8\xFF"); }

// A JPEG ends with its end-of-image marker (some writers pad a few bytes
// after it). libjpeg decodes a file cut short as if it ended there, the
// missing rows grey; such bytes are a failed download, not a picture to show
// and keep.
bool hasJPEGEnd(const NSData& data) {
    // For 1000 bytes the scan starts at 936; shorter data is scanned whole. The bound i + 1 keeps
    // the second byte of the pair in range, and empty data skips the loop.
    const size_t tail = std::min<size_t>(data.size(), 64);
    for (size_t i = data.size() - tail; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xD9) return true;
    return false;
}

// The source's picture at the target's size; an animation becomes one
// animated image whose frames decode as they are shown.
std::shared_ptr<UIImage> imageFromSource(const NSData& data, const KVImageTargetSize& size) {
    auto source = CGImageSourceCreateWithData(data);
    if (!source || source->count() == 0) return nullptr;
    const UIImageOrientation orientation = source->orientation();
    const size_t storedW = source->pixelWidth(), storedH = source->pixelHeight();
    // A 1 x 2 probe shows whether the orientation swaps the sides. Target sizes count upright
    // pixels but the source decodes unturned ones, so the sides are swapped going in and back
    // again after. A turned 4000 x 3000 picture is asked about as 3000 x 4000; an answer of 300 x
    // 400 decodes at 400 x 300 with scale 400 / 4000 = 0.1.
    const bool turned = KVOrientedSize(orientation, 1, 2).width == 2;
    size_t w = 0, h = 0;
    size.pixelSizeFor(turned ? storedH : storedW, turned ? storedW : storedH, w, h);
    if (turned) std::swap(w, h);
    // The whole picture's point size, whatever was decoded.
    const double scale = static_cast<double>(w) / static_cast<double>(storedW);
    if (source->count() == 1) return UIImage::imageWithCGImage(source->kvImageAtIndex(0, w, h), scale, orientation);
    return UIImage::animatedImageWithFrames(KVAnimatedFrames::create(source, w, h), scale);
}

}  // namespace

std::shared_ptr<KVImageIOCoder> KVImageIOCoder::sharedCoder() {
    static const auto coder = std::make_shared<KVImageIOCoder>();
    return coder;
}

bool KVImageIOCoder::canDecodeFromData(const NSData& data) const {
    return startsWith(data, 0, "\x89PNG") || isJPEG(data) || startsWith(data, 0, "GIF8");
}

std::shared_ptr<UIImage> KVImageIOCoder::decodedImageWithData(const NSData& data, const KVImageTargetSize& size) const {
    // A truncated JPEG is refused here and not in canDecodeFromData, so the manager does not go on
    // to ask a later coder.
    if (!canDecodeFromData(data) || (isJPEG(data) && !hasJPEGEnd(data))) return nullptr;
    return imageFromSource(data, size);
}

std::shared_ptr<KVImageWebPCoder> KVImageWebPCoder::sharedCoder() {
    static const auto coder = std::make_shared<KVImageWebPCoder>();
    return coder;
}

bool KVImageWebPCoder::canDecodeFromData(const NSData& data) const { return isWebP(data); }

std::shared_ptr<UIImage> KVImageWebPCoder::decodedImageWithData(const NSData& data,
                                                                const KVImageTargetSize& size) const {
    return isWebP(data) ? imageFromSource(data, size) : nullptr;
}

std::shared_ptr<KVImageCodersManager> KVImageCodersManager::sharedManager() {
    static const auto manager = std::make_shared<KVImageCodersManager>();
    return manager;
}

KVImageCodersManager::KVImageCodersManager() { coders_.push_back(KVImageIOCoder::sharedCoder()); }

void KVImageCodersManager::addCoder(const std::shared_ptr<KVImageCoder>& coder) {
    if (!coder) return;
    // Check and insert share one lock, so two threads adding the same coder cannot both insert it.
    std::lock_guard lock(mutex_);
    if (std::find(coders_.begin(), coders_.end(), coder) != coders_.end()) return;
    coders_.insert(coders_.begin(), coder);
}

void KVImageCodersManager::removeCoder(const std::shared_ptr<KVImageCoder>& coder) {
    std::lock_guard lock(mutex_);
    coders_.erase(std::remove(coders_.begin(), coders_.end(), coder), coders_.end());
}

std::vector<std::shared_ptr<KVImageCoder>> KVImageCodersManager::coders() const {
    std::lock_guard lock(mutex_);
    return coders_;
}

std::shared_ptr<UIImage> KVImageCodersManager::decodedImageWithData(const NSData& data,
                                                                    const KVImageTargetSize& size) const {
    // coders() returns a copy, so decoding runs unlocked and the list may change meanwhile. The
    // first coder to accept gives the final answer, even nullptr.
    for (const auto& coder : coders()) {
        if (coder->canDecodeFromData(data)) return coder->decodedImageWithData(data, size);
    }
    return nullptr;
}

// ------------------------------------------------------------ target sizes

KVImageTargetSize KVImageTargetSize::forView(CGSize points, long contentMode) {
    const auto mode = static_cast<UIViewContentMode>(contentMode);
    if (mode != UIViewContentMode::ScaleToFill && mode != UIViewContentMode::ScaleAspectFit &&
        mode != UIViewContentMode::ScaleAspectFill)
        return {};
    const double scale = UIScreen::mainScreen()->scale();
    const double w = std::ceil(points.width * scale), h = std::ceil(points.height * scale);
    // The negated comparisons refuse NaN along with zero and negative sizes. 100.3 x 50 points at
    // scale 3 give 301 x 150 pixels.
    if (!(w >= 1) || !(h >= 1) || !std::isfinite(w) || !std::isfinite(h)) return {};
    return {w, h, mode != UIViewContentMode::ScaleAspectFit, false};
}

void KVImageTargetSize::pixelSizeFor(size_t width, size_t height, size_t& outWidth, size_t& outHeight) const {
    outWidth = width;
    outHeight = height;
    if (!original) {
        double tw = width, th = height;
        bool cover = fill;
        if (tw > 0 && th > 0 && this->width > 0 && this->height > 0) {
            tw = this->width;
            th = this->height;
        } else {
            // A 390 x 844 point screen at scale 3 gives a square of 2532 pixels, which the picture
            // is fitted into whatever fill says.
            const CGRect screen = UIScreen::mainScreen()->bounds();
            const double scale = UIScreen::mainScreen()->scale();
            tw = th = std::max(screen.size.width, screen.size.height) * scale;
            cover = false;
        }
        KVFittedPixelSize(width, height, tw, th, cover, outWidth, outHeight);
    }
    // The budget comes last and binds original pictures too.
    KVFitPixelCount(outWidth, outHeight, KVImagePixelBudget());
}

std::string KVImageTargetSize::cacheKeySuffix() const {
    if (original) return "#original";
    // fill is left out of this key because pixelSizeFor ignores it without a size. A covering 300
    // x 200 target gives #300x200fill.
    if (!(width > 0 && height > 0)) return "#screen";
    return "#" + std::to_string(static_cast<long>(width)) + "x" + std::to_string(static_cast<long>(height)) +
           (fill ? "fill" : "fit");
}
