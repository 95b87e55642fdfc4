#include "JQWebImage/Loader/KVImageCoder.h"

#include <algorithm>
#include <cstring>

#include "Graphics/ImageIO.h"

namespace {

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
    const size_t tail = std::min<size_t>(data.size(), 64);
    for (size_t i = data.size() - tail; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xD9) return true;
    return false;
}

// Every frame of the source; an animation becomes one animated image.
std::shared_ptr<UIImage> imageFromSource(const NSData& data) {
    auto source = CGImageSourceCreateWithData(data);
    if (!source || source->count() == 0) return nullptr;
    if (source->count() == 1)
        return UIImage::imageWithCGImage(source->imageAtIndex(0), 1, source->orientation());
    std::vector<std::shared_ptr<UIImage>> frames;
    double duration = 0;
    for (size_t i = 0; i < source->count(); ++i) {
        frames.push_back(UIImage::imageWithCGImage(source->imageAtIndex(i)));
        duration += source->delayTimeAtIndex(i);
    }
    return UIImage::animatedImageWithImages(frames, duration);
}

}  // namespace

std::shared_ptr<KVImageIOCoder> KVImageIOCoder::sharedCoder() {
    static const auto coder = std::make_shared<KVImageIOCoder>();
    return coder;
}

bool KVImageIOCoder::canDecodeFromData(const NSData& data) const {
    return startsWith(data, 0, "\x89PNG") || isJPEG(data) || startsWith(data, 0, "GIF8");
}

std::shared_ptr<UIImage> KVImageIOCoder::decodedImageWithData(const NSData& data) const {
    if (!canDecodeFromData(data) || (isJPEG(data) && !hasJPEGEnd(data))) return nullptr;
    return imageFromSource(data);
}

std::shared_ptr<KVImageWebPCoder> KVImageWebPCoder::sharedCoder() {
    static const auto coder = std::make_shared<KVImageWebPCoder>();
    return coder;
}

bool KVImageWebPCoder::canDecodeFromData(const NSData& data) const { return isWebP(data); }

std::shared_ptr<UIImage> KVImageWebPCoder::decodedImageWithData(const NSData& data) const {
    return isWebP(data) ? imageFromSource(data) : nullptr;
}

std::shared_ptr<KVImageCodersManager> KVImageCodersManager::sharedManager() {
    static const auto manager = std::make_shared<KVImageCodersManager>();
    return manager;
}

KVImageCodersManager::KVImageCodersManager() { coders_.push_back(KVImageIOCoder::sharedCoder()); }

void KVImageCodersManager::addCoder(const std::shared_ptr<KVImageCoder>& coder) {
    if (!coder) return;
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

std::shared_ptr<UIImage> KVImageCodersManager::decodedImageWithData(const NSData& data) const {
    for (const auto& coder : coders()) {
        if (coder->canDecodeFromData(data)) return coder->decodedImageWithData(data);
    }
    return nullptr;
}
