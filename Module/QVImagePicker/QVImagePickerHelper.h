// The image picker's access to the photo library, one instance a process:
// album lists, the stored album and an album's assets built on one serial
// library queue and delivered on the main queue; pictures through a fetch
// queue of at most 8 running requests, keyed by asset identifier so a cell
// can cancel the request of the photo it showed before; the data size text
// of a photo; the last album sent from; the picker's images.
//
// The helper registers with the photo library for changes and posts
// QVImagePickerPhotoLibraryChangedNotification on the main queue for each.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Media/PHAsset.h"
#include "Media/PHAssetCollection.h"
#include "Media/PHPhotoLibrary.h"
#include "QVImagePicker/Models/QVAlbum.h"
#include "QVImagePicker/Models/QVAsset.h"
#include "QVImagePicker/Models/QVImageFetchOperation.h"
#include "Runtime/Runtime.h"
#include "UIKit/UIImage.h"

inline const char* const QVImagePickerPhotoLibraryChangedNotification = "QVImagePickerPhotoLibraryChangedNotification";
inline const char* const kQVImagePickerStoredGroupKey = "com.ondrel.kQVImagePickerStoredGroup";

class QVImagePickerHelper : public NSObject, public PHPhotoLibraryChangeObserver {
    OBJC_CLASS(QVImagePickerHelper, NSObject)
public:
    static constexpr size_t kMaxConcurrentFetches = 8;

    static std::shared_ptr<QVImagePickerHelper> sharedHelper();
    static PHAuthorizationStatus authorizationStatus();

    static void requestAlbumListWithCompleteHandler(std::function<void(const std::vector<QVAlbumPtr>&)> handler);
    static void requestCurrentAblumWithCompleteHandler(std::function<void(const QVAlbumPtr&)> handler);
    // The album of that identifier read again (an empty album when it is
    // gone); on the library queue, delivered on main.
    static void requestAlbumWithIdentifier(const std::string& identifier,
                                           std::function<void(const QVAlbumPtr&)> handler);
    static void fetchImageAssetsInAlbum(const QVAlbumPtr& album,
                                        std::function<void(const std::vector<QVAssetPtr>&)> handler);
    static std::vector<QVAssetPtr> fetchImageAssetsViaCollectionResults(const PHFetchResultPtr<PHAsset>& results);
    // Smart albums (regular subtype), then user albums with assets by start date.
    static std::vector<PHFetchResultPtr<PHAssetCollection>> fetchAlbumsResults();

    // Called on main; the handler on main for every picture delivered.
    static void fetchImageWithAsset(const QVAssetPtr& asset, CGSize targetSize,
                                    std::function<void(const std::shared_ptr<UIImage>&)> handler);
    static void fetchImageWithAsset(const QVAssetPtr& asset, CGSize targetSize, bool needHighQuality,
                                    std::function<void(const std::shared_ptr<UIImage>&)> handler);
    static void cancelFetchWithAssets(const QVAssetPtr& asset);
    // "%.1fK" up to 1 MiB, else "%.1fM"; "0M" and 0 without data. On main.
    static void fetchImageSizeWithAsset(const QVAssetPtr& asset,
                                        std::function<void(const std::string& text, double bytes)> handler);
    static std::string sizeText(double bytes);

    static void saveAblumIdentifier(const std::string& identifier);
    static std::optional<std::string> albumIdentifier();
    static std::shared_ptr<UIImage> imageWithName(const std::string& name);

    void photoLibraryDidChange(const PHChange& change) override;

    // Tests: operations running, waiting, and the entries by identifier.
    size_t kvRunningFetchCount() const { return running_.size(); }
    size_t kvWaitingFetchCount() const { return waiting_.size(); }
    QVImageFetchOperationPtr kvOperationForIdentifier(const std::string& identifier) const;

private:
    void enqueue(const QVImageFetchOperationPtr& operation);
    void startWaiting();
    // The queue owns its operations until they finish: a newer request for
    // the same photo replaces the dictionary's entry, never the running one.
    std::vector<QVImageFetchOperationPtr> running_;
    std::deque<QVImageFetchOperationPtr> waiting_;
    std::map<std::string, QVImageFetchOperationPtr> fetchImageOperationDics_;
};
