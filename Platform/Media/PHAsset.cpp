/*
 * Answers photo fetches by turning the library's file entries into PHAsset objects. A fetch first
 * checks read permission, then takes entries from a scan or an identifier lookup, filters them by
 * media type and builds assets from those that remain. Scanned entries are also sorted here. An
 * asset keeps the values it was built with, except for its duration, which is probed from the file
 * on each call.
 */
#include "Media/PHAsset.h"

#include <algorithm>
#include <map>

#include "Media/KVMediaProbe.h"
#include "Media/KVPhotoLibrary.h"
#include "Media/PHAssetCollection.h"

OBJC_REGISTER(PHAsset);

PHAsset::PHAsset(std::string localIdentifier, std::string path, PHAssetMediaType mediaType, size_t pixelWidth,
                 size_t pixelHeight, double creationDate)
    : localIdentifier_(std::move(localIdentifier)),
      path_(std::move(path)),
      mediaType_(mediaType),
      pixelWidth_(pixelWidth),
      pixelHeight_(pixelHeight),
      creationDate_(creationDate) {}

double PHAsset::duration() const {
    if (mediaType_ != PHAssetMediaType::Video) return 0;
    const auto info = KVProbeMedia(path_);
    return info ? info->duration : 0;
}

namespace {

PHAssetPtr assetOf(const KVPhotoLibraryEntry& entry) {
    // These sizes stay in place for a video whose probe fails or finds no video track.
    size_t width = entry.info.pixelWidth, height = entry.info.pixelHeight;
    if (entry.info.isVideo) {
        // A movie's size is its video track's, as it shows upright.
        const auto media = KVProbeMedia(entry.path);
        if (const auto* track = media ? media->videoTrack() : nullptr) {
            // A quarter turn swaps the sides: a 1920x1080 track with rotation 90 is reported as
            // 1080x1920.
            const bool turned = track->rotation == 90 || track->rotation == 270;
            width = size_t(turned ? track->height : track->width);
            height = size_t(turned ? track->width : track->height);
        }
    }
    return std::make_shared<PHAsset>(entry.identifier, entry.path,
                                     entry.info.isVideo ? PHAssetMediaType::Video : PHAssetMediaType::Image, width,
                                     height, entry.creationDate);
}

bool kept(const KVPhotoLibraryEntry& entry, const PHFetchOptions* options) {
    // No options, or no media type set in them, keeps every entry.
    if (!options || !options->mediaType) return true;
    const auto type = entry.info.isVideo ? PHAssetMediaType::Video : PHAssetMediaType::Image;
    return type == *options->mediaType;
}

PHFetchResultPtr<PHAsset> resultOf(std::vector<KVPhotoLibraryEntry> entries, const PHFetchOptions* options) {
    std::vector<KVPhotoLibraryEntry> chosen;
    for (auto& entry : entries)
        if (kept(entry, options)) chosen.push_back(std::move(entry));
    // The order is ascending unless the options explicitly set it to false.
    const bool ascending = !options || !options->sortAscending || *options->sortAscending;
    std::stable_sort(chosen.begin(), chosen.end(), [ascending](const auto& a, const auto& b) {
        if (a.creationDate != b.creationDate) return ascending ? a.creationDate < b.creationDate
                                                               : a.creationDate > b.creationDate;
        // Equal dates fall back to the identifier in the same direction, so the order does not
        // depend on which album was scanned first.
        return ascending ? a.identifier < b.identifier : a.identifier > b.identifier;
    });
    std::vector<PHAssetPtr> assets;
    assets.reserve(chosen.size());
    // Assets are built only after filtering, because assetOf probes each video's file; an
    // images-only fetch opens no movies here.
    for (const auto& entry : chosen) assets.push_back(assetOf(entry));
    return std::make_shared<PHFetchResult<PHAsset>>(std::move(assets));
}

}  // namespace

PHFetchResultPtr<PHAsset> PHAsset::fetchAssetsWithOptions(const PHFetchOptions* options) {
    // Without permission the caller gets an empty result, not null.
    if (!KVPhotoLibrary::mayRead()) return std::make_shared<PHFetchResult<PHAsset>>();
    std::vector<KVPhotoLibraryEntry> all;
    for (auto& album : KVPhotoLibrary::scan())
        for (auto& entry : album.assets) all.push_back(std::move(entry));
    return resultOf(std::move(all), options);
}

PHFetchResultPtr<PHAsset> PHAsset::fetchAssetsInAssetCollection(const std::shared_ptr<PHAssetCollection>& collection,
                                                                const PHFetchOptions* options) {
    if (!collection || !KVPhotoLibrary::mayRead()) return std::make_shared<PHFetchResult<PHAsset>>();
    // The collection is matched by folder name against a new scan, so an album that is no longer
    // there gives an empty result.
    for (auto& album : KVPhotoLibrary::scan())
        if (album.name == collection->localIdentifier()) return resultOf(std::move(album.assets), options);
    return std::make_shared<PHFetchResult<PHAsset>>();
}

PHFetchResultPtr<PHAsset> PHAsset::fetchAssetsWithLocalIdentifiers(const std::vector<std::string>& identifiers,
                                                                   const PHFetchOptions* options) {
    // Only the media type filter of the options applies here; the sort option is ignored, and a
    // repeated identifier yields a repeated asset.
    std::vector<PHAssetPtr> assets;
    if (KVPhotoLibrary::mayRead()) {
        for (const auto& identifier : identifiers) {
            auto entry = KVPhotoLibrary::entryForIdentifier(identifier);
            if (entry && kept(*entry, options)) assets.push_back(assetOf(*entry));
        }
    }
    return std::make_shared<PHFetchResult<PHAsset>>(std::move(assets));
}
