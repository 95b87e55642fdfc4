/*
 * Implements file operations on POSIX calls and std::filesystem, reporting failures as a false or
 * empty result plus an optional Cocoa error. Failures that carry an error go through fail, which
 * wraps the errno value in fileError. Every file write ends in writeAtomically, which fills a
 * temporary file and renames it over the target. Moving prefers a rename and falls back to copying
 * and removing across file systems. Removing, moving and copying test for existence without
 * following symbolic links, so they act on a link itself.
 */
#include "Foundation/NSFileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Foundation/KVPosixIO.h"
#include "Foundation/KVPrivateFiles.h"

namespace fs = std::filesystem;

namespace {

// A Cocoa error for a failed operation on path, carrying errno underneath.
NSErrorPtr fileError(bool writing, int err, const std::string& path, const std::string& action) {
    long code;
    // The Cocoa code depends on the direction: ENOENT becomes NSFileNoSuchFileError for a write
    // but NSFileReadNoSuchFileError for a read. The existing-file and out-of-space cases have one
    // code for both.
    switch (err) {
        case ENOENT: code = writing ? NSFileNoSuchFileError : NSFileReadNoSuchFileError; break;
        case EEXIST:
        case ENOTEMPTY: code = NSFileWriteFileExistsError; break;
        case EACCES:
        case EPERM:
        case EROFS: code = writing ? NSFileWriteNoPermissionError : NSFileReadNoPermissionError; break;
        case ENOSPC:
        case EDQUOT: code = NSFileWriteOutOfSpaceError; break;
        default: code = writing ? NSFileWriteUnknownError : NSFileReadUnknownError;
    }
    UserInfo info;
    info[NSFilePathErrorKey] = path;
    info[NSLocalizedDescriptionKey] = action + " \u201c" + path + "\u201d failed: " + std::strerror(err);
    info[NSUnderlyingErrorKey] = NSError::errorWithDomain(NSPOSIXErrorDomain, err);
    return NSError::errorWithDomain(NSCocoaErrorDomain, code, std::move(info));
}

// Always returns false, so a caller can report and leave in one statement. It is the only place
// here that stores an error, so the out-parameter keeps its previous value on success.
bool fail(NSErrorPtr* error, bool writing, int err, const std::string& path, const std::string& action) {
    NSErrorSet(error, fileError(writing, err, path, action));
    return false;
}

// Uses lstat so that a dangling symbolic link still counts as an existing item; any lstat failure
// counts as absent.
bool existsNoFollow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare name gives the current
// folder.
std::string parentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool writeAtomically(const std::string& path, const uint8_t* data, size_t size, NSErrorPtr* error) {
    if (path.empty()) return fail(error, true, ENOENT, path, "Writing");
    // The temporary file sits beside the target because rename works only within one file system.
    std::string temp = path + ".XXXXXX.tmp";
    // The 4 is the length of ".tmp", which mkstemps leaves alone while it replaces the X
    // characters in place.
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) return fail(error, true, errno, path, "Writing");
    // 0600 whatever the umask, and the rename carries it over whatever the
    // replaced file's mode was: a rewrite also closes a file left readable.
    ::fchmod(fd, kKVPrivateFileMode);
    // The data must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    bool ok = kv::io::writeAll(fd, data, size) && ::fsync(fd) == 0;
    // Saved at once, since close and unlink may overwrite errno. The first failure is the one
    // reported.
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(error, true, err, path, "Writing");
    }
    // Make the rename itself durable.
    const int dir = ::open(parentFolder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The outcome of this sync is not reported: the new contents are already in place under the
    // final name.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

double timespecSeconds(const struct statx_timestamp& t) { return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9; }

}  // namespace

// The local static is created on the first call, in a thread-safe way, and then shared by later
// callers.
std::shared_ptr<NSFileManager> NSFileManager::defaultManager() {
    static const auto manager = std::make_shared<NSFileManager>();
    return manager;
}

// Follows symbolic links, unlike existsNoFollow, so a link to a missing target is reported as
// absent. isDirectory is written only when the result is true.
bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory) const {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, NSErrorPtr* error) {
    if (path.empty()) return fail(error, true, ENOENT, path, "Creating the folder");
    // A plain mkdir fails when the folder already exists or its parent is missing.
    if (!withIntermediateDirectories) {
        if (::mkdir(path.c_str(), kKVPrivateFolderMode) != 0)
            return fail(error, true, errno, path, "Creating the folder");
        ::chmod(path.c_str(), kKVPrivateFolderMode);  // not narrowed or widened by the umask
        return true;
    }
    std::error_code ec;
    if (!kvCreatePrivateDirectories(path, &ec)) return fail(error, true, ec.value(), path, "Creating the folder");
    return true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSErrorPtr* error) {
    // Checked first because remove_all treats a missing path as success with nothing removed.
    if (path.empty() || !existsNoFollow(path)) return fail(error, true, ENOENT, path, "Removing");
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) return fail(error, true, ec.value(), path, "Removing");
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& src, const std::string& dst, NSErrorPtr* error) {
    if (src.empty() || !existsNoFollow(src)) return fail(error, true, ENOENT, src, "Moving");
    if (dst.empty()) return fail(error, true, ENOENT, dst, "Moving");
    // rename would silently replace an existing file, so an occupied destination is refused
    // beforehand.
    if (existsNoFollow(dst)) return fail(error, true, EEXIST, dst, "Moving");
    if (::rename(src.c_str(), dst.c_str()) == 0) return true;
    // EXDEV means that source and destination lie on different file systems; any other failure is
    // final.
    if (errno != EXDEV) return fail(error, true, errno, src, "Moving");
    // Across file systems: copy, then remove the source.
    if (!copyItemAtPath(src, dst, error)) return false;
    // If this removal fails, the result is false although the complete copy stays at dst. This
    // route also passes through kvMakeTreePrivate, while a plain rename keeps the item's modes.
    return removeItemAtPath(src, error);
}

bool NSFileManager::copyItemAtPath(const std::string& src, const std::string& dst, NSErrorPtr* error) {
    if (src.empty() || !existsNoFollow(src)) return fail(error, true, ENOENT, src, "Copying");
    if (dst.empty()) return fail(error, true, ENOENT, dst, "Copying");
    if (existsNoFollow(dst)) return fail(error, true, EEXIST, dst, "Copying");
    std::error_code ec;
    // Links inside the tree are copied as links, so their targets are not pulled in.
    fs::copy(src, dst, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        // A separate code keeps the cleanup from overwriting ec, which holds the reason to report.
        // dst was absent at the check above, so this clears the partial copy.
        std::error_code ignored;
        fs::remove_all(dst, ignored);
        return fail(error, true, ec.value(), src, "Copying");
    }
    // A copy takes the source's modes (a bundle file is 0644): the app's
    // copy is private like everything else it writes.
    kvMakeTreePrivate(dst);
    return true;
}

// An empty list can mean an empty folder or a failure; only the error tells them apart.
std::vector<std::string> NSFileManager::contentsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error) const {
    std::vector<std::string> names;
    DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
    if (!dir) {
        fail(error, false, path.empty() ? ENOENT : errno, path, "Listing");
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // readdir gives no particular order, so sorting by bytes makes the listing repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

// Describes a symbolic link itself rather than its target.
std::optional<NSFileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path, NSErrorPtr* error) const {
    struct statx st {};
    if (path.empty() ||
        ::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        fail(error, false, path.empty() ? ENOENT : errno, path, "Reading the attributes of");
        return std::nullopt;
    }
    NSFileAttributes attrs;
    attrs.fileSize = st.stx_size;
    attrs.modificationDate = timespecSeconds(st.stx_mtime);
    // Not every file system records a birth time. The mask says whether it was filled in;
    // otherwise the time of the last status change stands in.
    attrs.creationDate = (st.stx_mask & STATX_BTIME) ? timespecSeconds(st.stx_btime) : timespecSeconds(st.stx_ctime);
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type bits.
    attrs.posixPermissions = st.stx_mode & 07777;
    if (S_ISREG(st.stx_mode)) attrs.fileType = NSFileTypeRegular;
    else if (S_ISDIR(st.stx_mode)) attrs.fileType = NSFileTypeDirectory;
    else if (S_ISLNK(st.stx_mode)) attrs.fileType = NSFileTypeSymbolicLink;
    else attrs.fileType = NSFileTypeUnknown;
    return attrs;
}

std::optional<NSData> NSFileManager::contentsAtPath(const std::string& path) const {
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Opening a folder read-only succeeds, so folders have to be turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    NSData data;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // grows meanwhile is still read on. An empty file yields empty data, not nullopt.
    data.reserve(static_cast<size_t>(st.st_size));
    uint8_t buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data arrived, so it is simply tried again.
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        data.insert(data.end(), buffer, buffer + n);
    }
    ::close(fd);
    return data;
}

// Replaces an existing file at path and reports failure only through the result, without a reason.
bool NSFileManager::createFileAtPath(const std::string& path, const NSData& data) {
    return writeToFileAtomically(path, data);
}

bool writeToFileAtomically(const std::string& path, const NSData& bytes, NSErrorPtr* error) {
    return writeAtomically(path, bytes.data(), bytes.size(), error);
}

bool writeToFileAtomically(const std::string& path, std::string_view bytes, NSErrorPtr* error) {
    return writeAtomically(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error);
}
