#include "Media/KVPhotoLibrary.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIImage.h"

namespace fs = std::filesystem;

namespace {

std::atomic<KVPhotoAuthorizationStatus>& status() {
    static std::atomic<KVPhotoAuthorizationStatus> value{KVPhotoAuthorizationStatus::Authorized};
    return value;
}

// One writer at a time, so two saves never pick the same file number.
dispatch_queue_t saveQueue() {
    static dispatch_queue_t queue = dispatch_queue_create("com.kv.photolibrary", DISPATCH_QUEUE_SERIAL);
    return queue;
}

const fs::path kAlbum = "100KVPIC";

int fileNumber(const fs::path& path) {
    static const std::regex pattern("IMG_([0-9]{4,})\\.JPG");
    std::smatch match;
    const std::string name = path.filename().string();
    return std::regex_match(name, match, pattern) ? std::stoi(match[1].str()) : 0;
}

NSErrorPtr makeError(long code, const std::string& description) {
    return NSError::errorWithDomain(KVPhotoLibraryErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

}  // namespace

std::string KVPhotoLibrary::libraryPath() { return (fs::path(NSHomeDirectory()) / "Media" / "DCIM").string(); }

std::vector<std::string> KVPhotoLibrary::assetPaths() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    const fs::path album = fs::path(libraryPath()) / kAlbum;
    for (const auto& entry : fs::directory_iterator(album, ec)) {
        if (const int n = fileNumber(entry.path()); n > 0) found.emplace_back(n, entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [n, path] : found) paths.push_back(std::move(path));
    return paths;
}

KVPhotoAuthorizationStatus KVPhotoLibrary::authorizationStatus() { return status().load(); }

void KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus value) { status().store(value); }

void KVPhotoLibrary::saveImages(
    const std::vector<std::shared_ptr<UIImage>>& images,
    std::function<void(const std::vector<std::string>& localIdentifiers, const NSErrorPtr& error)> completion) {
    const auto finish = [completion](std::vector<std::string> identifiers, NSErrorPtr error) {
        if (!completion) return;
        dispatch_async(dispatch_get_main_queue(),
                       [completion, identifiers = std::move(identifiers), error] { completion(identifiers, error); });
    };
    const auto access = authorizationStatus();
    if (access == KVPhotoAuthorizationStatus::Denied || access == KVPhotoAuthorizationStatus::Restricted) {
        finish({}, makeError(KVPhotoLibraryErrorAccessDenied, "The photo library is not accessible"));
        return;
    }
    dispatch_async(saveQueue(), [images, finish] {
        const fs::path album = fs::path(libraryPath()) / kAlbum;
        NSErrorPtr error;
        if (!NSFileManager::defaultManager()->createDirectoryAtPath(album.string(), true, &error)) {
            finish({}, makeError(KVPhotoLibraryErrorWriteFailed, "The photo library folder cannot be made"));
            return;
        }
        int next = 0;
        for (const auto& path : assetPaths()) next = std::max(next, fileNumber(path));
        std::vector<std::string> identifiers;
        std::vector<fs::path> written;
        for (const auto& image : images) {
            auto jpeg = image ? UIImageJPEGRepresentation(image, 1.0) : std::nullopt;
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", ++next);
            const fs::path file = album / name;
            if (!jpeg || jpeg->empty() || !writeToFileAtomically(file.string(), *jpeg)) {
                std::error_code ec;
                for (const auto& done : written) fs::remove(done, ec);
                finish({}, makeError(KVPhotoLibraryErrorWriteFailed, "The picture could not be saved"));
                return;
            }
            written.push_back(file);
            identifiers.push_back((kAlbum / name).string());
        }
        finish(std::move(identifiers), nullptr);
    });
}
