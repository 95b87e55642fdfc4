/*
 * Turns each picture request into a Photos request for the wrapped asset and answers with the
 * image or through a completion. The synchronous methods share requestSynchronously and differ in
 * size and network access; the asynchronous ones go through the shared LWAssetAsyncImageManager,
 * whose number they return. Equality and hash both rest on the Photos local identifier.
 */
#include "LWUI/Assets/LWAsset.h"

#include <functional>

#include "LWUI/Assets/LWAssetAsyncImageManager.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(LWAsset);

namespace {

PHImageRequestOptions exactOptions() {
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::Exact;
    return options;
}

}  // namespace

LWAsset::LWAsset(const std::shared_ptr<NSObject>& asset) : phasset_(std::dynamic_pointer_cast<PHAsset>(asset)) {}

std::shared_ptr<UIImage> LWAsset::requestSynchronously(CGSize size, bool network) const {
    if (!phasset_) return nullptr;
    auto options = exactOptions();
    // Has to be synchronous: the handler writes to the local result by reference, which is gone
    // once this method returns.
    options.synchronous = true;
    options.networkAccessAllowed = network;
    std::shared_ptr<UIImage> result;
    PHImageManager::defaultManager()->requestImageForAsset(
        phasset_, size, PHImageContentMode::AspectFit, &options,
        [&result](const std::shared_ptr<UIImage>& image, const nlohmann::json&) { result = image; });
    return result;
}

std::shared_ptr<UIImage> LWAsset::thumbnail() const { return thumbnailWithSize(CGSizeMake(150, 150)); }

std::shared_ptr<UIImage> LWAsset::thumbnailWithSize(CGSize size) const { return requestSynchronously(size, true); }

int32_t LWAsset::requestThumbnailImageWithSize(CGSize size, LWAssetImageCompletion completion) const {
    // An empty wrapper returns 0 and never calls the completion.
    if (!phasset_) return 0;
    const auto options = exactOptions();
    // Copied into the handler, so the answer does not depend on this wrapper still being alive.
    const std::string identifier = localIdentifier();
    return LWAssetAsyncImageManager::sharedInstance()->requestImageForAsset(
        phasset_, size, PHImageContentMode::AspectFit, &options,
        [completion = std::move(completion), identifier](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
            if (!completion) return;
            nlohmann::json copy = info.is_object() ? info : nlohmann::json::object();
            // Replaces the manager's number under the same key; here that number is available only
            // as the return value.
            copy[PHImageResultRequestIDKey] = identifier;
            completion(image, copy);
        });
}

std::shared_ptr<UIImage> LWAsset::previewImage() const {
    return requestSynchronously(UIScreen::mainScreen()->bounds().size, false);
}

int32_t LWAsset::requestPreviewImageWithCompletion(LWAssetImageCompletion completion) const {
    if (!phasset_) return 0;
    auto options = exactOptions();
    // In this mode Photos skips the degraded preview and delivers only the high-quality picture.
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::HighQualityFormat;
    return LWAssetAsyncImageManager::sharedInstance()->requestImageForAsset(
        phasset_, UIScreen::mainScreen()->bounds().size, PHImageContentMode::AspectFit, &options,
        [completion = std::move(completion)](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
            if (completion) completion(image, info);
        });
}

// Without network access, a picture kept only in iCloud is not downloaded for this.
std::shared_ptr<UIImage> LWAsset::originImage() const { return requestSynchronously(PHImageManagerMaximumSize, false); }

int32_t LWAsset::requestOriginImageWithCompletion(LWAssetImageCompletion completion) const {
    if (!phasset_) return 0;
    const auto options = exactOptions();
    return LWAssetAsyncImageManager::sharedInstance()->requestImageForAsset(
        phasset_, PHImageManagerMaximumSize, PHImageContentMode::AspectFit, &options,
        [completion = std::move(completion)](const std::shared_ptr<UIImage>& image, const nlohmann::json& info) {
            if (completion) completion(image, info);
        });
}

std::string LWAsset::localIdentifier() const { return phasset_ ? phasset_->localIdentifier() : std::string(); }

bool LWAsset::isEqual(const std::shared_ptr<const LWAsset>& other) const {
    if (!other) return false;
    if (other.get() == this) return true;
    // Two empty wrappers are not equal, even though both hash to 0; equal wrappers share an
    // identifier and so a hash.
    if (!phasset_ || !other->phasset_) return false;
    return phasset_->localIdentifier() == other->phasset_->localIdentifier();
}

size_t LWAsset::hash() const { return phasset_ ? std::hash<std::string>{}(phasset_->localIdentifier()) : 0; }
