// The data behind an asset of the photo library. This device keeps each
// asset as one file, so an asset has one resource: its file. Read through
// key-value coding as on the phone: "fileSize" is the file's length in bytes
// (long long), "originalFilename" its name; an unreadable file has no size
// (an empty value).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Media/PHAsset.h"
#include "Runtime/Runtime.h"

class PHAssetResource : public NSObject {
    OBJC_CLASS(PHAssetResource, NSObject)
public:
    explicit PHAssetResource(std::string path) : path_(std::move(path)) {}

    // The asset's resources: none for a null asset.
    static std::vector<std::shared_ptr<PHAssetResource>> assetResourcesForAsset(const std::shared_ptr<PHAsset>& asset);

    std::string originalFilename() const;
    std::any valueForUndefinedKey(const std::string& key) override;

private:
    std::string path_;
};
