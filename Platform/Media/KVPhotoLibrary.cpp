/*
 * Keeps the photo library as plain files: each visible folder under libraryPath is an album, and a
 * picture or movie in it is known as "album/file". Reads go through readEntry, which remembers
 * probed headers. Saves take a name from reserveIdentifier and are written by commit, which
 * removes its earlier files if a later one fails; saveImages runs both steps on a serial queue and
 * answers on the main queue. The header cache and the last number handed out share one mutex.
 */
#include "Media/KVPhotoLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/UIImage.h"

namespace fs = std::filesystem;

namespace {

// One writer at a time, so two saves never pick the same file number.
dispatch_queue_t saveQueue() {
    static dispatch_queue_t queue = dispatch_queue_create("com.kv.photolibrary", DISPATCH_QUEUE_SERIAL);
    return queue;
}

// The whole name must match: IMG_0042.JPG gives 42, while IMG_42.JPG and IMG_0042.jpg give 0,
// meaning no numbered file. At most nine digits are taken, so stoi cannot overflow an int.
int fileNumber(const fs::path& path) {
    static const std::regex pattern("IMG_([0-9]{4,9})\\.[A-Z0-9]+");
    std::smatch match;
    const std::string name = path.filename().string();
    return std::regex_match(name, match, pattern) ? std::stoi(match[1].str()) : 0;
}

NSErrorPtr makeError(long code, const std::string& description) {
    return NSError::errorWithDomain(KVPhotoLibraryErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

// Seconds since 1970, converted from the file clock, whose epoch may differ. A return of 0 is also
// a possible time, so callers must look at `ec`.
double modificationTime(const fs::path& path, std::error_code& ec) {
    const auto written = fs::last_write_time(path, ec);
    if (ec) return 0;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration<double>(system.time_since_epoch()).count();
}

// Headers already read, by path; an entry is read again when the file's
// size or time changed.
struct ProbeCache {
    struct Known {
        uintmax_t size = 0;
        double time = 0;
        // nullopt is remembered as well, so a file that is no picture is not opened again on each
        // scan.
        std::optional<KVPhotoFileInfo> info;
    };
    // Guards `known` and lastReserved alike.
    std::mutex mutex;
    std::map<std::string, Known> known;
    // Numbers handed out by reserveIdentifier and not yet seen on disk.
    int lastReserved = 0;
};
ProbeCache& probes() {
    static auto* cache = new ProbeCache;  // reached by queued work at exit
    return *cache;
}

std::optional<KVPhotoLibraryEntry> readEntry(const fs::path& file, const std::string& album) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return std::nullopt;
    // Size and time are taken before the header is read. If the file changes in between, the
    // stored pair no longer matches and the next call reads it again.
    const auto size = fs::file_size(file, ec);
    if (ec) return std::nullopt;
    const double time = modificationTime(file, ec);
    if (ec) return std::nullopt;
    std::optional<KVPhotoFileInfo> info;
    {
        std::lock_guard lock(probes().mutex);
        auto found = probes().known.find(file.string());
        if (found != probes().known.end() && found->second.size == size && found->second.time == time) {
            info = found->second.info;
            if (!info) return std::nullopt;
        } else {
            // A stale entry is treated as missing, so the step below probes the file and
            // overwrites it.
            found = probes().known.end();
        }
        if (found == probes().known.end()) {
            // Probing under the lock keeps two threads from reading the same header twice; other
            // lookups wait meanwhile.
            info = KVPhotoDecoder::probeFile(file.string());
            probes().known[file.string()] = {size, time, info};
        }
    }
    if (!info) return std::nullopt;
    return KVPhotoLibraryEntry{album + "/" + file.filename().string(), file.string(), *info, time};
}

bool entryOlder(const KVPhotoLibraryEntry& a, const KVPhotoLibraryEntry& b) {
    // Files with equal times are ordered by identifier. Without that their order could differ
    // between scans, since a folder is listed in no fixed order and std::sort does not keep ties
    // in place.
    if (a.creationDate != b.creationDate) return a.creationDate < b.creationDate;
    return a.identifier < b.identifier;
}

}  // namespace

std::string KVPhotoLibrary::libraryPath() {
    // A variable that is set but empty counts as not set.
    if (const char* setting = std::getenv("KV_PHOTO_LIBRARY"); setting && *setting) return setting;
    return (fs::path(NSHomeDirectory()) / "Media" / "DCIM").string();
}

// Lists the numbered files of the camera roll in number order, which text order would break:
// IMG_10000 would come before IMG_9999. A folder that cannot be opened gives an empty list.
std::vector<std::string> KVPhotoLibrary::assetPaths() {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    const fs::path album = fs::path(libraryPath()) / kCameraRoll;
    for (const auto& entry : fs::directory_iterator(album, ec)) {
        if (const int n = fileNumber(entry.path()); n > 0) found.emplace_back(n, entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& [n, path] : found) paths.push_back(std::move(path));
    return paths;
}

KVPhotoAuthorizationStatus KVPhotoLibrary::authorizationStatus() {
    // Both casts, here and in the setter, carry the bare number across, so the two enumerations
    // must keep equal values.
    return static_cast<KVPhotoAuthorizationStatus>(PHPhotoLibrary::authorizationStatus());
}

void KVPhotoLibrary::kvSetAuthorizationStatus(KVPhotoAuthorizationStatus value) {
    PHPhotoLibrary::kvSetAuthorizationStatus(static_cast<PHAuthorizationStatus>(value));
}

// Stricter than commit, which turns away only Denied and Restricted: any status but these two
// means no reading.
bool KVPhotoLibrary::mayRead() {
    const auto status = authorizationStatus();
    return status == KVPhotoAuthorizationStatus::Authorized || status == KVPhotoAuthorizationStatus::Limited;
}

// Names starting with a dot are skipped for folders and files alike, and files readEntry does not
// recognise are left out. An album that is empty or cannot be opened is still listed, without
// assets.
std::vector<KVPhotoLibraryAlbum> KVPhotoLibrary::scan() {
    std::vector<KVPhotoLibraryAlbum> albums;
    std::error_code ec;
    for (const auto& folder : fs::directory_iterator(libraryPath(), ec)) {
        std::error_code dirError;
        if (!folder.is_directory(dirError)) continue;
        const std::string name = folder.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        KVPhotoLibraryAlbum album{name, {}};
        for (const auto& file : fs::directory_iterator(folder.path(), dirError)) {
            const std::string fileName = file.path().filename().string();
            if (fileName.empty() || fileName[0] == '.') continue;
            if (auto entry = readEntry(file.path(), name)) album.assets.push_back(std::move(*entry));
        }
        std::sort(album.assets.begin(), album.assets.end(), entryOlder);
        albums.push_back(std::move(album));
    }
    std::sort(albums.begin(), albums.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return albums;
}

std::optional<KVPhotoLibraryEntry> KVPhotoLibrary::entryForIdentifier(const std::string& identifier) {
    const auto slash = identifier.find('/');
    // Both parts must be non-empty: "/a.jpg" and "album/" are refused.
    if (slash == std::string::npos || slash == 0 || slash + 1 >= identifier.size()) return std::nullopt;
    const std::string album = identifier.substr(0, slash), file = identifier.substr(slash + 1);
    // An identifier names one file of one album: nothing that climbs out.
    if (album == "." || album == ".." || file.find('/') != std::string::npos || file == "." || file == "..")
        return std::nullopt;
    return readEntry(fs::path(libraryPath()) / album / file, album);
}

// Takes the number after the highest on disk or already handed out: with 12 on disk, two calls
// before any write give IMG_0013 and IMG_0014. A number is not reused in this process even if its
// save fails. The extension should be in capitals, as fileNumber does not match others.
std::string KVPhotoLibrary::reserveIdentifier(const std::string& extension) {
    int next = 0;
    for (const auto& path : assetPaths()) next = std::max(next, fileNumber(path));
    std::lock_guard lock(probes().mutex);
    next = std::max(next, probes().lastReserved) + 1;
    probes().lastReserved = next;
    char name[40];
    // Padding to four digits is the least fileNumber accepts; longer numbers are written in full.
    std::snprintf(name, sizeof name, "IMG_%04d.%s", next, extension.c_str());
    return std::string(kCameraRoll) + "/" + name;
}

// Writes the creations in order and returns nullptr on success. Identifiers must be reserved
// beforehand, as they become the paths under the library folder.
NSErrorPtr KVPhotoLibrary::commit(const std::vector<KVPhotoCreation>& creations) {
    const auto access = authorizationStatus();
    if (access == KVPhotoAuthorizationStatus::Denied || access == KVPhotoAuthorizationStatus::Restricted)
        return makeError(KVPhotoLibraryErrorAccessDenied, "The photo library is not accessible");
    const fs::path root(libraryPath());
    NSErrorPtr error;
    if (!NSFileManager::defaultManager()->createDirectoryAtPath((root / kCameraRoll).string(), true, &error))
        return makeError(KVPhotoLibraryErrorWriteFailed, "The photo library folder cannot be made");
    std::vector<fs::path> written;
    // Deletes what this call has already written, then builds the error. A file joins `written`
    // only after its write succeeded, so the list holds nothing that was not saved here.
    const auto undo = [&](long code, const std::string& why) {
        std::error_code ec;
        for (const auto& done : written) fs::remove(done, ec);
        return makeError(code, why);
    };
    for (const auto& creation : creations) {
        const fs::path file = root / creation.identifier;
        std::optional<NSData> bytes;
        if (creation.kind == KVPhotoCreation::Kind::Image) {
            bytes = creation.image ? UIImageJPEGRepresentation(creation.image, 1.0) : std::nullopt;
            if (!bytes || bytes->empty()) return undo(KVPhotoLibraryErrorWriteFailed, "The picture could not be saved");
        } else {
            // The header decides what the file is: a movie passed as a picture, or the reverse, is
            // refused. Type and size are checked before the contents are loaded, and the size
            // limit is the one KVPhotoDecoder applies when it reads a picture back.
            const auto info = KVPhotoDecoder::probeFile(creation.sourcePath);
            const bool wanted = creation.kind == KVPhotoCreation::Kind::VideoFile;
            std::error_code ec;
            const auto size = fs::file_size(creation.sourcePath, ec);
            if (!info || info->isVideo != wanted || ec || size > KVPhotoDecoder::kMaxFileBytes)
                return undo(KVPhotoLibraryErrorInvalidResource, "The file is not a picture or video");
            bytes = NSFileManager::defaultManager()->contentsAtPath(creation.sourcePath);
            if (!bytes) return undo(KVPhotoLibraryErrorInvalidResource, "The file cannot be read");
        }
        if (!writeToFileAtomically(file.string(), *bytes))
            return undo(KVPhotoLibraryErrorWriteFailed, "The picture could not be saved");
        written.push_back(file);
    }
    return nullptr;
}

// Saves the pictures as one unit: the completion gets an identifier for each, in order, or an
// empty list and the error.
void KVPhotoLibrary::saveImages(
    const std::vector<std::shared_ptr<UIImage>>& images,
    std::function<void(const std::vector<std::string>& localIdentifiers, const NSErrorPtr& error)> completion) {
    const auto finish = [completion](std::vector<std::string> identifiers, NSErrorPtr error) {
        if (!completion) return;
        // Even an immediate refusal is queued, so the completion does not run inside the call to
        // saveImages.
        dispatch_async(dispatch_get_main_queue(),
                       [completion, identifiers = std::move(identifiers), error] { completion(identifiers, error); });
    };
    // Checked here to refuse without queueing work; commit checks again, because access may change
    // while the save waits.
    const auto access = authorizationStatus();
    if (access == KVPhotoAuthorizationStatus::Denied || access == KVPhotoAuthorizationStatus::Restricted) {
        finish({}, makeError(KVPhotoLibraryErrorAccessDenied, "The photo library is not accessible"));
        return;
    }
    // The pictures are captured by value, so they outlive the caller's vector.
    dispatch_async(saveQueue(), [images, finish] {
        std::vector<KVPhotoCreation> creations;
        std::vector<std::string> identifiers;
        for (const auto& image : images) {
            KVPhotoCreation creation;
            creation.image = image;
            // Numbers are reserved on the serial queue, just before the write that uses them.
            creation.identifier = reserveIdentifier("JPG");
            identifiers.push_back(creation.identifier);
            creations.push_back(std::move(creation));
        }
        if (auto error = commit(creations)) {
            finish({}, error);
            return;
        }
        // The library is told of the change before the completion is queued.
        PHPhotoLibrary::sharedPhotoLibrary()->kvLibraryDidChange();
        finish(std::move(identifiers), nullptr);
    });
}
