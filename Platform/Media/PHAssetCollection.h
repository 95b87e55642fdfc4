// An album of the photo library: one folder of the library (KVPhotoLibrary.h).
// The camera roll folder "100KVPIC" is the library's one smart album,
// "相机胶卷"; every other folder is a user album titled by its name. A
// smart-album fetch answers the camera roll for the regular subtype too,
// which is how the picker's album list asks for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Media/PHAssetTypes.h"
#include "Media/PHFetchOptions.h"
#include "Media/PHFetchResult.h"
#include "Runtime/Runtime.h"

class PHAssetCollection : public NSObject {
    OBJC_CLASS(PHAssetCollection, NSObject)
public:
    PHAssetCollection(std::string localIdentifier, std::string title, PHAssetCollectionType type,
                      PHAssetCollectionSubtype subtype, size_t estimatedAssetCount, double startDate);

    // The folder's name.
    const std::string& localIdentifier() const { return localIdentifier_; }
    const std::string& localizedTitle() const { return title_; }
    PHAssetCollectionType assetCollectionType() const { return type_; }
    PHAssetCollectionSubtype assetCollectionSubtype() const { return subtype_; }
    size_t estimatedAssetCount() const { return estimatedAssetCount_; }
    // Creation date of its oldest asset; 0 for an empty album.
    double startDate() const { return startDate_; }

    static PHFetchResultPtr<PHAssetCollection> fetchAssetCollectionsWithType(PHAssetCollectionType type,
                                                                             PHAssetCollectionSubtype subtype,
                                                                             const PHFetchOptions* options);
    static PHFetchResultPtr<PHAssetCollection> fetchAssetCollectionsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const PHFetchOptions* options);

private:
    std::string localIdentifier_, title_;
    PHAssetCollectionType type_;
    PHAssetCollectionSubtype subtype_;
    size_t estimatedAssetCount_;
    double startDate_;
};
using PHAssetCollectionPtr = std::shared_ptr<PHAssetCollection>;
