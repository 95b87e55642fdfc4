/*
 * Records what a change block wants to save, without writing any picture or video itself. Each
 * public creator checks its input, describes it as a KVPhotoCreation and passes it to one helper,
 * which reserves an identifier and appends the creation to the current change. The returned
 * request carries a placeholder with that same identifier, so the caller can refer to the asset
 * early.
 */
#include "Media/PHAssetChangeRequest.h"

#include <algorithm>
#include <cctype>

#include "Foundation/NSPathUtilities.h"
#include "Media/KVPhotoChange.h"
#include "UIKit/UIImage.h"

OBJC_REGISTER(PHObjectPlaceholder);
OBJC_REGISTER(PHAssetChangeRequest);

namespace {

std::shared_ptr<PHAssetChangeRequest> request(KVPhotoCreation creation, const std::string& extension) {
    auto* change = KVCurrentPhotoChange();
    // With no current change there is nothing to append to; returning before the reservation uses
    // up no identifier.
    if (!change) return nullptr;
    creation.identifier = KVPhotoLibrary::reserveIdentifier(extension);
    // The placeholder must copy the identifier before the creation is moved into the change below.
    auto made = std::make_shared<PHAssetChangeRequest>(std::make_shared<PHObjectPlaceholder>(creation.identifier));
    change->push_back(std::move(creation));
    return made;
}

// The file's own extension, upper-cased as the camera writes it; only
// letters and digits, so a name cannot carry anything into the library.
std::string extensionOf(const std::string& path, const std::string& fallback) {
    std::string ext = NSStringPathExtension(path);
    // "jpeg" passes and becomes "JPEG"; "backup", with six characters, gives the fallback.
    if (ext.empty() || ext.size() > 5 ||
        !std::all_of(ext.begin(), ext.end(), [](unsigned char c) { return std::isalnum(c) != 0; }))
        return fallback;
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return ext;
}

}  // namespace

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromImage(
    const std::shared_ptr<UIImage>& image) {
    if (!image) return nullptr;
    KVPhotoCreation creation;
    creation.kind = KVPhotoCreation::Kind::Image;
    creation.image = image;
    return request(std::move(creation), "JPG");
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromImageAtFileURL(
    const std::shared_ptr<NSURL>& fileURL) {
    if (!fileURL || !fileURL->isFileURL()) return nullptr;
    KVPhotoCreation creation;
    creation.kind = KVPhotoCreation::Kind::ImageFile;
    creation.sourcePath = fileURL->path();
    // Worked out in its own statement because the call below moves the creation, and argument
    // evaluation order is not fixed.
    const std::string extension = extensionOf(creation.sourcePath, "JPG");
    return request(std::move(creation), extension);
}

std::shared_ptr<PHAssetChangeRequest> PHAssetChangeRequest::creationRequestForAssetFromVideoAtFileURL(
    const std::shared_ptr<NSURL>& fileURL) {
    if (!fileURL || !fileURL->isFileURL()) return nullptr;
    KVPhotoCreation creation;
    creation.kind = KVPhotoCreation::Kind::VideoFile;
    creation.sourcePath = fileURL->path();
    const std::string extension = extensionOf(creation.sourcePath, "MP4");
    return request(std::move(creation), extension);
}
