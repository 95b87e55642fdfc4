// One picture or video of the photo library: a file in one of the library's
// album folders (KVPhotoLibrary.h). A video's pixel size is its picture's as
// it shows upright. Its local identifier is the file's path
// inside the library ("100KVPIC/IMG_0001.JPG"); its creation date the
// file's modification time.
//
// Fetches answer nothing while the app may not read the library (not asked,
// denied or restricted); limited access reads the whole library, as this
// device has no chooser for a limited selection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Media/PHAssetTypes.h"
#include "Media/PHFetchOptions.h"
#include "Media/PHFetchResult.h"
#include "Runtime/Runtime.h"

class PHAssetCollection;

class PHAsset : public NSObject {
    OBJC_CLASS(PHAsset, NSObject)
public:
    PHAsset(std::string localIdentifier, std::string path, PHAssetMediaType mediaType, size_t pixelWidth,
            size_t pixelHeight, double creationDate);

    const std::string& localIdentifier() const { return localIdentifier_; }
    PHAssetMediaType mediaType() const { return mediaType_; }
    size_t pixelWidth() const { return pixelWidth_; }
    size_t pixelHeight() const { return pixelHeight_; }
    // Seconds since 1970.
    double creationDate() const { return creationDate_; }
    // A video's length in seconds, read from its file's header; 0 for a
    // picture or a file that cannot be read.
    double duration() const;

    // The stand-in's own: the file behind the asset.
    const std::string& kvFilePath() const { return path_; }

    static PHFetchResultPtr<PHAsset> fetchAssetsWithOptions(const PHFetchOptions* options);
    static PHFetchResultPtr<PHAsset> fetchAssetsInAssetCollection(const std::shared_ptr<PHAssetCollection>& collection,
                                                                  const PHFetchOptions* options);
    // In the order of the identifiers; unknown ones are left out.
    static PHFetchResultPtr<PHAsset> fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers,
                                                                     const PHFetchOptions* options);

private:
    std::string localIdentifier_;
    std::string path_;
    PHAssetMediaType mediaType_;
    size_t pixelWidth_, pixelHeight_;
    double creationDate_;
};
using PHAssetPtr = std::shared_ptr<PHAsset>;
