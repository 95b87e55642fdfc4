/*
 * Moves photo-library reads off the main thread and throttles picture requests. Album and asset
 * reads go as blocks to one serial queue, and their results hop back to main. Picture requests
 * instead pass through a waiting line and a running list; a finishing operation posts a block to
 * main that frees its slot and starts the next. A separate map finds the latest request by asset
 * identifier for cancelling. Those three containers have no lock, so the code touching them has to
 * stay on the main queue.
 */
#include "QVImagePicker/QVImagePickerHelper.h"

#include <cstdio>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSUserDefaults.h"
#include "Media/PHImageManager.h"
#include "QVImagePicker/QVImagePickerImages.h"

OBJC_REGISTER(QVImagePickerHelper);

namespace {

// Being serial, the queue runs the reads one at a time in the order asked, so two album reads
// reach main in that same order.
dispatch_queue_t libraryQueue() {
    static dispatch_queue_t queue = dispatch_queue_create("com.qv.imagepicker.library", DISPATCH_QUEUE_SERIAL);
    return queue;
}

PHFetchOptions imageOptions() {
    PHFetchOptions options;
    options.mediaType = PHAssetMediaType::Image;
    options.sortAscending = true;
    return options;
}

}  // namespace

std::shared_ptr<QVImagePickerHelper> QVImagePickerHelper::sharedHelper() {
    static auto* shared = [] {
        auto helper = std::make_shared<QVImagePickerHelper>();
        PHPhotoLibrary::sharedPhotoLibrary()->registerChangeObserver(helper);
        // The shared pointer itself lives on the heap and is never freed, so the helper is not
        // destroyed during process exit while callbacks might still use it.
        return new std::shared_ptr<QVImagePickerHelper>(helper);
    }();
    return *shared;
}

PHAuthorizationStatus QVImagePickerHelper::authorizationStatus() { return PHPhotoLibrary::authorizationStatus(); }

std::vector<PHFetchResultPtr<PHAssetCollection>> QVImagePickerHelper::fetchAlbumsResults() {
    PHFetchOptions users;
    users.nonEmptyAlbumsOnly = true;
    users.sortAscending = true;
    // Only the user-album fetch carries the non-empty option; smart albums come unfiltered, which
    // is one reason the album list checks each count again.
    return {PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType::SmartAlbum,
                                                             PHAssetCollectionSubtype::AlbumRegular, nullptr),
            PHAssetCollection::fetchAssetCollectionsWithType(PHAssetCollectionType::Album,
                                                             PHAssetCollectionSubtype::Any, &users)};
}

void QVImagePickerHelper::requestAlbumListWithCompleteHandler(
    std::function<void(const std::vector<QVAlbumPtr>&)> handler) {
    dispatch_async(libraryQueue(), [handler = std::move(handler)] {
        std::vector<QVAlbumPtr> albums;
        const auto options = imageOptions();
        for (const auto& fetch : fetchAlbumsResults()) {
            for (const auto& collection : fetch->objects()) {
                const auto type = collection->assetCollectionType();
                if (type != PHAssetCollectionType::Album && type != PHAssetCollectionType::SmartAlbum) continue;
                auto results = PHAsset::fetchAssetsInAssetCollection(collection, &options);
                // An album may hold assets and still be skipped here, since the count covers
                // images only: one with just videos gives 0.
                if (!results || results->count() == 0) continue;
                albums.push_back(QVAlbum::albumWithAssetCollection(collection, results));
            }
        }
        if (!handler) return;
        dispatch_async(dispatch_get_main_queue(), [handler, albums] { handler(albums); });
    });
}

void QVImagePickerHelper::requestCurrentAblumWithCompleteHandler(std::function<void(const QVAlbumPtr&)> handler) {
    // With nothing stored the identifier becomes empty, and the handler still gets an album, just
    // an unfilled one.
    requestAlbumWithIdentifier(albumIdentifier().value_or(""), std::move(handler));
}

void QVImagePickerHelper::requestAlbumWithIdentifier(const std::string& identifier,
                                                     std::function<void(const QVAlbumPtr&)> handler) {
    dispatch_async(libraryQueue(), [identifier, handler = std::move(handler)] {
        // Made before the lookup so that the handler receives an object in either case. An empty
        // or unknown identifier leaves its fields at their defaults, so callers test the contents,
        // not the pointer.
        auto album = std::make_shared<QVAlbum>();
        if (!identifier.empty()) {
            auto collections = PHAssetCollection::fetchAssetCollectionsWithLocalIdentifiers({identifier}, nullptr);
            if (auto collection = collections->firstObject()) {
                const auto options = imageOptions();
                auto results = PHAsset::fetchAssetsInAssetCollection(collection, &options);
                album->albumTitle = collection->localizedTitle();
                album->results = results;
                album->count = static_cast<int64_t>(results->count());
                album->identifier = collection->localIdentifier();
            }
        }
        dispatch_async(dispatch_get_main_queue(), [handler, album] {
            if (handler) handler(album);
        });
    });
}

std::vector<QVAssetPtr> QVImagePickerHelper::fetchImageAssetsViaCollectionResults(
    const PHFetchResultPtr<PHAsset>& results) {
    std::vector<QVAssetPtr> assets;
    if (!results) return assets;
    for (const auto& asset : results->objects()) assets.push_back(QVAsset::assetWithPHAsset(asset));
    return assets;
}

void QVImagePickerHelper::fetchImageAssetsInAlbum(const QVAlbumPtr& album,
                                                  std::function<void(const std::vector<QVAssetPtr>&)> handler) {
    // Taken on the caller's thread, so the queued block holds the fetch result itself and does not
    // read the album later, when it may have been changed.
    auto results = album ? album->results : nullptr;
    dispatch_async(libraryQueue(), [results, handler = std::move(handler)] {
        auto assets = fetchImageAssetsViaCollectionResults(results);
        if (!handler) return;
        dispatch_async(dispatch_get_main_queue(), [handler, assets] { handler(assets); });
    });
}

void QVImagePickerHelper::fetchImageWithAsset(const QVAssetPtr& asset, CGSize targetSize,
                                              std::function<void(const std::shared_ptr<UIImage>&)> handler) {
    fetchImageWithAsset(asset, targetSize, false, std::move(handler));
}

// Wraps the caller's handler in one that first clears the map entry, then registers the operation
// and queues it. A second request for the same photo replaces the entry but does not stop the
// first.
void QVImagePickerHelper::fetchImageWithAsset(const QVAssetPtr& asset, CGSize targetSize, bool needHighQuality,
                                              std::function<void(const std::shared_ptr<UIImage>&)> handler) {
    if (!asset) return;
    auto helper = sharedHelper();
    auto operation = QVImageFetchOperation::initWithAsset(asset->asset);
    // The operation stores the handler below, so a strong capture would make it own itself and
    // never be freed.
    std::weak_ptr<QVImageFetchOperation> weakOperation = operation;
    const std::string identifier = asset->assetIdentifier;
    operation->fetchImageWithTargetSize(
        targetSize, needHighQuality, [helper, identifier, weakOperation, handler](const std::shared_ptr<UIImage>& image) {
            // Only this operation's own entry goes: a newer request for the
            // same photo keeps its place (and stays cancellable).
            auto found = helper->fetchImageOperationDics_.find(identifier);
            if (found != helper->fetchImageOperationDics_.end() && found->second == weakOperation.lock())
                helper->fetchImageOperationDics_.erase(found);
            if (handler) handler(image);
        });
    // Registered before queueing, because queueing may start the operation at once. If a picture
    // came back during that start, its handler would find no entry to clear and a stale one would
    // be added afterwards.
    helper->fetchImageOperationDics_[identifier] = operation;
    helper->enqueue(operation);
}

void QVImagePickerHelper::enqueue(const QVImageFetchOperationPtr& operation) {
    std::weak_ptr<QVImagePickerHelper> weak = std::static_pointer_cast<QVImagePickerHelper>(shared_from_this());
    std::weak_ptr<QVImageFetchOperation> weakOperation = operation;
    // Set before the operation joins the line, so that even one finishing during its start reports
    // back. Without that report its slot would stay taken.
    operation->setFinishedCallback([weak, weakOperation] {
        // Finishing may happen on the thread that cancelled; the queue is
        // kept on main.
        dispatch_async(dispatch_get_main_queue(), [weak, weakOperation] {
            auto helper = weak.lock();
            if (!helper) return;
            auto done = weakOperation.lock();
            // Operations that have already finished go as well, even if their own blocks are still
            // queued; those blocks then find nothing to remove. Running later on main also keeps
            // this erase from happening in the middle of the loop in startWaiting.
            std::erase_if(helper->running_, [&](const auto& running) { return running == done || running->isFinished(); });
            helper->startWaiting();
        });
    });
    waiting_.push_back(operation);
    startWaiting();
}

void QVImagePickerHelper::startWaiting() {
    // Fills free slots from the front, oldest first. With ten requests queued at once, eight start
    // and two wait; when one finishes, the ninth starts.
    while (running_.size() < kMaxConcurrentFetches && !waiting_.empty()) {
        auto next = waiting_.front();
        waiting_.pop_front();
        // Counted as running before the start, so the clean-up block of an operation that finishes
        // immediately finds it in the list.
        running_.push_back(next);
        next->start();
    }
}

void QVImagePickerHelper::cancelFetchWithAssets(const QVAssetPtr& asset) {
    if (!asset) return;
    auto helper = sharedHelper();
    auto found = helper->fetchImageOperationDics_.find(asset->assetIdentifier);
    if (found == helper->fetchImageOperationDics_.end()) return;
    // This copy keeps the operation alive once the map entry is erased. It is not taken out of the
    // waiting line here: a cancelled one still passes through startWaiting and leaves by its
    // finished callback.
    auto operation = found->second;
    helper->fetchImageOperationDics_.erase(found);
    operation->cancel();
}

QVImageFetchOperationPtr QVImagePickerHelper::kvOperationForIdentifier(const std::string& identifier) const {
    auto found = fetchImageOperationDics_.find(identifier);
    return found == fetchImageOperationDics_.end() ? nullptr : found->second;
}

// Worked values: 1536 gives "1.5K", 1048576 is still in the first branch and gives "1024.0K", and
// 1572864 gives "1.5M". Zero and negative sizes give "0M", while a few bytes round to "0.0K".
std::string QVImagePickerHelper::sizeText(double bytes) {
    char text[32];
    if (bytes <= 0) return "0M";
    if (bytes <= 1048576.0) {
        std::snprintf(text, sizeof text, "%.1fK", bytes / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1fM", bytes / 1048576.0);
    }
    return text;
}

void QVImagePickerHelper::fetchImageSizeWithAsset(const QVAssetPtr& asset,
                                                  std::function<void(const std::string&, double)> handler) {
    if (!handler) return;
    if (!asset || !asset->asset) {
        handler("0M", 0);
        return;
    }
    PHImageManager::defaultManager()->requestImageDataForAsset(
        asset->asset, nullptr,
        [handler](const std::optional<NSData>& data, const std::string&, UIImageOrientation, const nlohmann::json&) {
            // A request that brings no data counts as 0 bytes, so the handler is told "0M" just as
            // for a missing asset.
            const double bytes = data ? double(data->size()) : 0;
            handler(sizeText(bytes), bytes);
        });
}

void QVImagePickerHelper::saveAblumIdentifier(const std::string& identifier) {
    // An empty identifier is ignored rather than stored, so the album remembered earlier stays.
    if (identifier.empty()) return;
    auto defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(identifier, kQVImagePickerStoredGroupKey);
    defaults->synchronize();
}

std::optional<std::string> QVImagePickerHelper::albumIdentifier() {
    return NSUserDefaults::standardUserDefaults()->stringForKey(kQVImagePickerStoredGroupKey);
}

std::shared_ptr<UIImage> QVImagePickerHelper::imageWithName(const std::string& name) {
    // Looked up once and kept. If the picker's own bundle is absent or cannot be opened, the main
    // bundle takes its place.
    static const std::shared_ptr<NSBundle> bundle = [] {
        auto main = NSBundle::mainBundle();
        const auto path = main ? main->pathForResource("QVImagePicker", "bundle") : std::nullopt;
        auto found = path ? NSBundle::bundleWithPath(*path) : nullptr;
        return found ? found : main;
    }();
    if (auto image = UIImage::imageNamed(name, bundle)) return image;
    // The pictures ship drawn in code; a bundle that carries a file of the
    // same name wins.
    return QVImagePickerDrawnImage(name);
}

void QVImagePickerHelper::photoLibraryDidChange(const PHChange&) {
    // Change callbacks can arrive on a background queue, hence the hop. The notification carries
    // no details of the change, so listeners have to read their albums again.
    dispatch_async(dispatch_get_main_queue(), [] {
        NSNotificationCenter::defaultCenter()->postNotificationName(QVImagePickerPhotoLibraryChangedNotification);
    });
}
