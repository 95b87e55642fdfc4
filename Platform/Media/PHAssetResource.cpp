/*
 * Wraps an asset's file path and answers questions about that file when asked, so the size is read
 * from disk at each call.
 */
#include "Media/PHAssetResource.h"

#include <filesystem>

OBJC_REGISTER(PHAssetResource);

std::vector<std::shared_ptr<PHAssetResource>> PHAssetResource::assetResourcesForAsset(const std::shared_ptr<PHAsset>& asset) {
    if (!asset) return {};
    return {std::make_shared<PHAssetResource>(asset->kvFilePath())};
}

std::string PHAssetResource::originalFilename() const { return std::filesystem::path(path_).filename().string(); }

std::any PHAssetResource::valueForUndefinedKey(const std::string& key) {
    if (key == "fileSize") {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path_, ec);
        // The error code overload keeps a missing file from throwing.
        if (ec) return {};
        return static_cast<long long>(size);
    }
    if (key == "originalFilename") return originalFilename();
    // Other keys get the base class's treatment.
    return NSObject::valueForUndefinedKey(key);
}
