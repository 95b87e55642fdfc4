// The device's photo library: a real folder of pictures in the app
// container, laid out as the phone's camera roll is ("Media/DCIM/100KVPIC/
// IMG_0001.JPG", ...), so a photos library that lists and reads assets can
// be built over the same files later. Saving asks the library's permission
// first; tests set it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"

class UIImage;

enum class KVPhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

inline const char* const KVPhotoLibraryErrorDomain = "PHPhotosErrorDomain";
// Saving without permission.
inline constexpr long KVPhotoLibraryErrorAccessDenied = 3311;
// A picture that could not be written (no bitmap, a full or read-only disk).
inline constexpr long KVPhotoLibraryErrorWriteFailed = 3300;

class KVPhotoLibrary {
public:
    // Saves the images as new JPEG files (quality 1, upright), in order, off
    // the calling thread, and then calls the handler once on the main queue
    // with their local identifiers (paths relative to the library folder) or
    // an error. All or nothing: on an error no new file stays behind.
    static void saveImages(const std::vector<std::shared_ptr<UIImage>>& images,
                           std::function<void(const std::vector<std::string>& localIdentifiers, const NSErrorPtr& error)>
                               completion);

    // "<home>/Media/DCIM".
    static std::string libraryPath();
    // Full paths of the saved pictures, oldest first.
    static std::vector<std::string> assetPaths();

    // Not determined counts as granted when saving: the person is asked and
    // says yes. Authorized by default; tests set the others.
    static KVPhotoAuthorizationStatus authorizationStatus();
    static void kvSetAuthorizationStatus(KVPhotoAuthorizationStatus status);
};
