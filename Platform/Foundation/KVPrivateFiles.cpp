/*
 * Creates folders and files with owner-only modes, and tightens trees that already exist. Opening,
 * preparing and appending share one open call that sets the mode through the descriptor before any
 * bytes are written. The whole-file write takes its own route: a temporary file beside the target,
 * renamed over it only after write and close have succeeded.
 */
#include "Foundation/KVPrivateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "Foundation/KVPosixIO.h"

namespace fs = std::filesystem;

namespace {

// Works on the text alone: "/a" gives "/", "a" gives "", and "/" gives itself, so a loop climbing
// upward has to stop at the root by another test.
std::string parentOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool kvCreatePrivateDirectories(const std::string& path, std::error_code* error) {
    auto failed = [error](int err) {
        if (error) *error = std::error_code(err, std::generic_category());
        return false;
    };
    if (error) error->clear();
    if (path.empty()) return failed(ENOENT);
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (isFolder(trimmed)) return true;
    // Up to the nearest folder that exists, then down making each missing
    // one: a loop, not a call per level, since the path may come from
    // outside (an archive's entry name) and be thousands of levels deep.
    // The missing folders are the path's prefixes ending at these lengths.
    std::vector<size_t> missing{trimmed.size()};
    // With only "/a" present, "/a/b/c" collects the lengths 6 and 4, and walking them backwards
    // makes "/a/b" first.
    for (std::string parent = parentOf(trimmed); !parent.empty() && !isFolder(parent); parent = parentOf(parent))
        missing.push_back(parent.size());
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        const std::string folder = trimmed.substr(0, *it);
        if (::mkdir(folder.c_str(), kKVPrivateFolderMode) != 0) {
            const int err = errno;
            // A doubled slash lands here too: "/a//b" yields the prefix "/a/" just after "/a" was
            // made.
            if (err == EEXIST && isFolder(folder)) continue;  // made by another thread meanwhile
            return failed(err);
        }
        // mkdir's mode passed through the umask: set it as meant.
        ::chmod(folder.c_str(), kKVPrivateFolderMode);
    }
    return true;
}

int kvOpenPrivateFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, kKVPrivateFileMode);
    if (fd < 0) return -1;
    struct stat st {};
    // Devices and pipes keep their mode. The mask drops the file type bits but keeps setuid,
    // setgid and sticky in the comparison.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != kKVPrivateFileMode)
        ::fchmod(fd, kKVPrivateFileMode);
    return fd;
}

bool kvPreparePrivateFile(const std::string& path) {
    const int fd = kvOpenPrivateFile(path, O_WRONLY | O_CREAT);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool kvAppendToPrivateFile(const std::string& path, std::string_view bytes) {
    int fd = kvOpenPrivateFile(path, O_WRONLY | O_CREAT | O_APPEND);
    // Only a missing path is worth a second try; a bare file name has an empty parent, which the
    // folder call refuses.
    if (fd < 0 && errno == ENOENT && kvCreatePrivateDirectories(parentOf(path)))
        fd = kvOpenPrivateFile(path, O_WRONLY | O_CREAT | O_APPEND);
    if (fd < 0) return false;
    const bool ok = kv::io::writeAll(fd, bytes.data(), bytes.size());
    // close comes first so that the descriptor is released even when the write failed.
    return ::close(fd) == 0 && ok;
}

bool kvWritePrivateFileQuickly(const std::string& path, std::string_view bytes) {
    std::string temp = path + ".XXXXXX.tmp";
    // The 4 is the length of ".tmp", which mkstemps leaves in place while it fills in the X's
    // before it.
    const int fd = ::mkstemps(temp.data(), 4);
    if (fd < 0) return false;
    ::fchmod(fd, kKVPrivateFileMode);
    bool ok = kv::io::writeAll(fd, bytes.data(), bytes.size());
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void kvMakeTreePrivate(const std::string& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec) return;
    if (fs::is_directory(status)) {
        ::chmod(path.c_str(), kKVPrivateFolderMode);
        // The iterator does not descend into linked folders by default, and an error ends the walk
        // with the remaining entries unchanged.
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            // chmod follows links, so the entry's own type is read and a link matches neither
            // branch.
            const auto entry = it->symlink_status(ec);
            if (ec) break;
            if (fs::is_directory(entry)) {
                ::chmod(it->path().c_str(), kKVPrivateFolderMode);
            } else if (fs::is_regular_file(entry)) {
                ::chmod(it->path().c_str(), kKVPrivateFileMode);
            }
        }
    } else if (fs::is_regular_file(status)) {
        ::chmod(path.c_str(), kKVPrivateFileMode);
    }
}
