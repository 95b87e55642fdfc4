/*
 * Wraps a Photos collection and its fetched assets as one album entry, with a lazily built caption
 * and a cover image. The cover goes through the picker helper's image fetch, and an album without
 * photos answers its handler with nil.
 */
#include "QVImagePicker/Models/QVAlbum.h"

#include "Dispatch/Dispatch.h"
#include "Graphics/NSMutableAttributedString.h"
#include "Graphics/UIFont.h"
#include "QVImagePicker/Models/QVAsset.h"
#include "QVImagePicker/QVImagePickerHelper.h"

OBJC_REGISTER(QVAlbum);

std::shared_ptr<QVAlbum> QVAlbum::albumWithAssetCollection(const PHAssetCollectionPtr& collection,
                                                           const PHFetchResultPtr<PHAsset>& results) {
    auto album = std::make_shared<QVAlbum>();
    // Both inputs are needed; if either is null the album keeps its empty defaults and is still
    // returned, not null.
    if (collection && results) {
        album->count = static_cast<int64_t>(results->count());
        album->results = results;
        album->albumTitle = collection->localizedTitle();
        album->identifier = collection->localIdentifier();
    }
    return album;
}

const NSAttributedString& QVAlbum::albumAttributedString() {
    if (!attributed_) {
        NSAttributes title;
        title.font = UIFont::systemFontOfSize(16);
        title.foregroundColor = UIColor::blackColor();
        // Copying the title's attributes shares the font, so only the colour differs. Title "Trip"
        // with 12 photos reads "Trip  (12)".
        NSAttributes number = title;
        number.foregroundColor = UIColor::grayColor();
        NSMutableAttributedString text{NSAttributedString(albumTitle, title)};
        text.appendAttributedString(NSAttributedString("  (" + std::to_string(count) + ")", number));
        attributed_ = text;
    }
    return *attributed_;
}

void QVAlbum::fetchPostImageWithSize(CGSize size, std::function<void(const std::shared_ptr<UIImage>&)> handler) {
    auto newest = results ? results->lastObject() : nullptr;
    if (!newest) {
        // Dispatched, not called directly, so the handler does not run before this method returns.
        if (handler) dispatch_async(dispatch_get_main_queue(), [handler] { handler(nullptr); });
        return;
    }
    QVImagePickerHelper::fetchImageWithAsset(QVAsset::assetWithPHAsset(newest), size, std::move(handler));
}
