// Asset creation inside a photo-library change block
// (PHPhotoLibrary::performChanges): each request reserves the new asset's
// local identifier at once (its placeholder), and the library writes the
// asset when the block has run. Outside a change block there is no request.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

class UIImage;

// Stands for an asset a change block creates, before it exists.
class PHObjectPlaceholder : public NSObject {
    OBJC_CLASS(PHObjectPlaceholder, NSObject)
public:
    explicit PHObjectPlaceholder(std::string identifier) : localIdentifier_(std::move(identifier)) {}
    const std::string& localIdentifier() const { return localIdentifier_; }

private:
    std::string localIdentifier_;
};

class PHAssetChangeRequest : public NSObject {
    OBJC_CLASS(PHAssetChangeRequest, NSObject)
public:
    // A JPEG of the image, upright, in the camera roll. nullptr outside a
    // change block or without an image.
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromImage(const std::shared_ptr<UIImage>& image);
    // A copy of the file; the change fails when it is not a picture.
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromImageAtFileURL(
        const std::shared_ptr<NSURL>& fileURL);
    // A copy of the file; the change fails when it is not an MP4 or QuickTime movie.
    static std::shared_ptr<PHAssetChangeRequest> creationRequestForAssetFromVideoAtFileURL(
        const std::shared_ptr<NSURL>& fileURL);

    std::shared_ptr<PHObjectPlaceholder> placeholderForCreatedAsset() const { return placeholder_; }

    explicit PHAssetChangeRequest(std::shared_ptr<PHObjectPlaceholder> placeholder)
        : placeholder_(std::move(placeholder)) {}

private:
    std::shared_ptr<PHObjectPlaceholder> placeholder_;
};
