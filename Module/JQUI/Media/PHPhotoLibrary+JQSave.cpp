/*
 * Saves images, image files or a video by giving one shared routine a function that makes the
 * request for index i. All requests of a call go into a single change, and the identifiers
 * gathered there lead the completion to the new assets, which go to the handler. In-memory images
 * are answered on the main queue; files and videos are answered on whatever queue Photos runs the
 * completion.
 */
#include "JQUI/Media/PHPhotoLibrary+JQSave.h"

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Media/PHAssetChangeRequest.h"
#include "Media/PHPhotoLibrary.h"

namespace {

// Runs the requests in one change; the identifiers their placeholders
// reserved are fetched when it completes.
void saveInOneChange(std::function<std::shared_ptr<PHAssetChangeRequest>(size_t)> makeRequest, size_t count,
                     bool answerOnMain, JQPhotoSaveHandler handler) {
    // Shared between the two blocks, which run after this function has returned: the first fills
    // the list and the second reads it.
    auto identifiers = std::make_shared<std::vector<std::string>>();
    PHPhotoLibrary::sharedPhotoLibrary()->performChanges(
        [identifiers, makeRequest = std::move(makeRequest), count] {
            for (size_t i = 0; i < count; ++i) {
                auto request = makeRequest(i);
                // The asset does not exist yet at this point, but its placeholder already carries
                // the identifier it will have. A request that could not be made is skipped, so
                // fewer assets than inputs may come back.
                auto placeholder = request ? request->placeholderForCreatedAsset() : nullptr;
                if (placeholder && !placeholder->localIdentifier().empty())
                    identifiers->push_back(placeholder->localIdentifier());
            }
        },
        [identifiers, answerOnMain, handler = std::move(handler)](bool, const NSErrorPtr& error) {
            if (!handler) return;
            // The error alone decides, as the success flag may lag it.
            PHFetchResultPtr<PHAsset> assets =
                error ? nullptr : PHAsset::fetchAssetsWithLocalIdentifiers(*identifiers, nullptr);
            if (answerOnMain) {
                dispatch_async(dispatch_get_main_queue(), [handler, assets, error] { handler(assets, error); });
            } else {
                handler(assets, error);
            }
        });
}

}  // namespace

void jq_saveImagesToPhotoLibrary(const std::vector<std::shared_ptr<UIImage>>& images, JQPhotoSaveHandler handler) {
    // The list is captured by value because the requests are made after the caller's own list may
    // be gone.
    saveInOneChange(
        [images](size_t i) { return PHAssetChangeRequest::creationRequestForAssetFromImage(images[i]); },
        images.size(), true, std::move(handler));
}

void jq_saveImageFilesToPhotoLibrary(const std::vector<std::string>& paths, JQPhotoSaveHandler handler) {
    saveInOneChange(
        [paths](size_t i) {
            return PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(NSURL::fileURLWithPath(paths[i]));
        },
        paths.size(), false, std::move(handler));
}

void jq_saveVideoToPhotoLibrary(const std::shared_ptr<NSURL>& fileURL, JQPhotoSaveHandler handler) {
    // A null URL ends here: no change is started and the handler is not called.
    if (!fileURL) return;
    saveInOneChange([fileURL](size_t) { return PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(fileURL); },
                    1, false, std::move(handler));
}
