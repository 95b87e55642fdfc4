// The device's photo library: a real folder of pictures, laid out as the
// phone's camera roll is. Each folder directly inside it is an album
// ("100KVPIC", the camera roll, where saved pictures go as IMG_0001.JPG, ...;
// any other folder a user album), each picture or video file in an album
// one asset. Files that are not pictures or videos, and pictures over the
// decoder's size limits, are not assets.
//
// The folder is "<home>/Media/DCIM" of the app container, or the folder
// KV_PHOTO_LIBRARY names (a run that wants to browse other pictures). Tests
// and `make run` fill it from the generated pictures (Tools/Photos).
//
// The Photos-style interface (PHAsset, PHAssetCollection, PHImageManager,
// PHPhotoLibrary, PHAssetChangeRequest) reads and writes through this one.
// The permission is PHPhotoLibrary's.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Media/KVPhotoDecoder.h"

class UIImage;

enum class KVPhotoAuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3, Limited = 4 };

inline const char* const KVPhotoLibraryErrorDomain = "PHPhotosErrorDomain";
// Saving or reading without permission.
inline constexpr long KVPhotoLibraryErrorAccessDenied = 3311;
// A picture that could not be written (no bitmap, a full or read-only disk).
inline constexpr long KVPhotoLibraryErrorWriteFailed = 3300;
// A file handed in to be saved that is not a readable picture or video.
inline constexpr long KVPhotoLibraryErrorInvalidResource = 3302;
// A request outside a change block.
inline constexpr long KVPhotoLibraryErrorChangeNotSupported = 3301;

// One asset file as the library lists it.
struct KVPhotoLibraryEntry {
    std::string identifier;  // "<album>/<file>"
    std::string path;
    KVPhotoFileInfo info;
    double creationDate = 0;  // the file's modification time
};
struct KVPhotoLibraryAlbum {
    std::string name;  // the folder's name
    std::vector<KVPhotoLibraryEntry> assets;  // oldest first
};

// What a change block asked to create.
struct KVPhotoCreation {
    enum class Kind { Image, ImageFile, VideoFile };
    Kind kind = Kind::Image;
    std::shared_ptr<UIImage> image;
    std::string sourcePath;
    std::string identifier;  // reserved when the request was made
};

class KVPhotoLibrary {
public:
    // The camera roll's folder name.
    static constexpr const char* kCameraRoll = "100KVPIC";

    // Saves the images as new JPEG files (quality 1, upright), in order, off
    // the calling thread, and then calls the handler once on the main queue
    // with their local identifiers (paths relative to the library folder) or
    // an error. All or nothing: on an error no new file stays behind.
    static void saveImages(const std::vector<std::shared_ptr<UIImage>>& images,
                           std::function<void(const std::vector<std::string>& localIdentifiers, const NSErrorPtr& error)>
                               completion);

    // KV_PHOTO_LIBRARY, else "<home>/Media/DCIM".
    static std::string libraryPath();
    // Full paths of the pictures saved into the camera roll, oldest first.
    static std::vector<std::string> assetPaths();

    // Not determined counts as granted when saving: the person is asked and
    // says yes. The status is PHPhotoLibrary's.
    static KVPhotoAuthorizationStatus authorizationStatus();
    static void kvSetAuthorizationStatus(KVPhotoAuthorizationStatus status);
    // Reading (fetches, pictures) needs full or limited access.
    static bool mayRead();

    // The albums as the folder holds them now, by folder name, each with its
    // assets oldest first (ties by file name). A file's header is read once
    // per modification; unreadable entries are skipped.
    static std::vector<KVPhotoLibraryAlbum> scan();
    // The entry of one identifier, read from the disk now.
    static std::optional<KVPhotoLibraryEntry> entryForIdentifier(const std::string& identifier);

    // Saving through change requests: a camera-roll identifier reserved for a
    // new file with that extension ("JPG", "PNG", "MP4", ...), never handed
    // out twice; then the creations written all or nothing. Runs on the
    // calling thread.
    static std::string reserveIdentifier(const std::string& extension);
    static NSErrorPtr commit(const std::vector<KVPhotoCreation>& creations);
};
