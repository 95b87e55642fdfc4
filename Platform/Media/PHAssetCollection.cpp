/*
 * Turns the folders that KVPhotoLibrary::scan reports into album objects and answers the two album
 * fetches. Both fetches take the same path: check the read permission, scan the library afresh,
 * wrap the matching folders with collectionOf, then let resultOf filter and sort them. Nothing is
 * kept between fetches, so the counts and dates in a collection are those of the scan that made
 * it.
 */
#include "Media/PHAssetCollection.h"

#include <algorithm>

#include "Media/KVPhotoLibrary.h"

OBJC_REGISTER(PHAssetCollection);

PHAssetCollection::PHAssetCollection(std::string localIdentifier, std::string title, PHAssetCollectionType type,
                                     PHAssetCollectionSubtype subtype, size_t estimatedAssetCount, double startDate)
    : localIdentifier_(std::move(localIdentifier)),
      title_(std::move(title)),
      type_(type),
      subtype_(subtype),
      estimatedAssetCount_(estimatedAssetCount),
      startDate_(startDate) {}

namespace {

// The folder name doubles as the local identifier, which is what lets a fetch by identifier
// compare it with album.name. The camera roll differs only in title, type and subtype. The start
// date is read from the first asset, so it relies on the scan listing assets oldest first.
PHAssetCollectionPtr collectionOf(const KVPhotoLibraryAlbum& album) {
    const bool cameraRoll = album.name == KVPhotoLibrary::kCameraRoll;
    return std::make_shared<PHAssetCollection>(
        album.name, cameraRoll ? "相机胶卷" : album.name,
        cameraRoll ? PHAssetCollectionType::SmartAlbum : PHAssetCollectionType::Album,
        cameraRoll ? PHAssetCollectionSubtype::SmartAlbumUserLibrary : PHAssetCollectionSubtype::AlbumRegular,
        album.assets.size(), album.assets.empty() ? 0 : album.assets.front().creationDate);
}

// Compares the subtype only; the caller has already matched the type. For a user album, Any and
// AlbumRegular pass, while SmartAlbumUserLibrary does not.
bool subtypeMatches(PHAssetCollectionSubtype asked, const PHAssetCollection& collection) {
    if (asked == PHAssetCollectionSubtype::Any) return true;
    if (collection.assetCollectionType() == PHAssetCollectionType::SmartAlbum)
        return asked == PHAssetCollectionSubtype::SmartAlbumUserLibrary ||
               asked == PHAssetCollectionSubtype::AlbumRegular;
    return asked == collection.assetCollectionSubtype();
}

// Last step of both fetches. Null options, or options with no sort set, leave the albums in the
// order the caller found them.
PHFetchResultPtr<PHAssetCollection> resultOf(std::vector<PHAssetCollectionPtr> found, const PHFetchOptions* options) {
    if (options && options->nonEmptyAlbumsOnly)
        std::erase_if(found, [](const auto& c) { return c->estimatedAssetCount() == 0; });
    if (options && options->sortAscending) {
        const bool ascending = *options->sortAscending;
        // Albums with equal dates keep their earlier order. An empty album has date 0: with dates
        // 300, 0 and 100, ascending gives 0, 100, 300 and descending gives 300, 100, 0.
        std::stable_sort(found.begin(), found.end(), [ascending](const auto& a, const auto& b) {
            return ascending ? a->startDate() < b->startDate() : a->startDate() > b->startDate();
        });
    }
    return std::make_shared<PHFetchResult<PHAssetCollection>>(std::move(found));
}

}  // namespace

PHFetchResultPtr<PHAssetCollection> PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType type,
                                                                                     PHAssetCollectionSubtype subtype,
                                                                                     const PHFetchOptions* options) {
    std::vector<PHAssetCollectionPtr> found;
    // Without permission the result is an empty list, not a null pointer.
    if (KVPhotoLibrary::mayRead()) {
        for (const auto& album : KVPhotoLibrary::scan()) {
            auto collection = collectionOf(album);
            // collectionOf makes only Album and SmartAlbum, so asking for Moment finds nothing.
            if (collection->assetCollectionType() == type && subtypeMatches(subtype, *collection))
                found.push_back(std::move(collection));
        }
    }
    return resultOf(std::move(found), options);
}

// The result follows the order of the identifiers, not of the library. An unknown identifier is
// skipped, and one given twice yields two separate collection objects.
PHFetchResultPtr<PHAssetCollection> PHAssetCollection::fetchAssetCollectionsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const PHFetchOptions* options) {
    std::vector<PHAssetCollectionPtr> found;
    if (KVPhotoLibrary::mayRead()) {
        // One scan serves the whole list, so the identifiers are matched against the same state of
        // the library.
        const auto albums = KVPhotoLibrary::scan();
        for (const auto& identifier : identifiers) {
            for (const auto& album : albums)
                if (album.name == identifier) found.push_back(collectionOf(album));
        }
    }
    return resultOf(std::move(found), options);
}
