// The photo library of a test: the generated pictures (Tools/Photos, built
// by the KVPhotos target into <build>/photos) copied into the container's
// library folder, and the permission set to full access. A test program
// that includes this defines KV_PHOTOS_DIR and depends on KVPhotos.
#pragma once

#include <filesystem>
#include <string>

#include "Media/KVPhotoLibrary.h"
#include "Media/PHImageManager.h"
#include "Media/PHPhotoLibrary.h"

namespace kvtest {

// Replaces the library folder's contents with the generated set.
inline void fillPhotoLibrary() {
    namespace fs = std::filesystem;
    const fs::path library = KVPhotoLibrary::libraryPath();
    std::error_code ec;
    fs::remove_all(library, ec);
    fs::create_directories(library, ec);
#ifdef KV_PHOTOS_DIR
    fs::copy(KV_PHOTOS_DIR, library, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    // Copies carry new times; the set's dates (its order) come back.
    for (const auto& entry : fs::recursive_directory_iterator(KV_PHOTOS_DIR)) {
        if (!entry.is_regular_file()) continue;
        fs::last_write_time(library / fs::relative(entry.path(), KV_PHOTOS_DIR), fs::last_write_time(entry.path()),
                            ec);
    }
#endif
    PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized);
    PHImageManager::kvEmptyCache();
}

}  // namespace kvtest
