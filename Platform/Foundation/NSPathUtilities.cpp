/*
 * Settles and prepares the app's container folder, locks it for one process, and takes paths apart
 * and joins them as plain strings. The root is chosen by setRoot or on first use, under one mutex,
 * and its folders are made at that moment, so merely asking for the home folder can create them.
 * The claim keeps its descriptor and root in statics under a second mutex. The path helpers never
 * touch the file system and share one rule for trailing slashes.
 */
#include "Foundation/NSPathUtilities.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSLog.h"

namespace {

std::mutex& containerMutex() {
    static std::mutex m;
    return m;
}

std::string& containerRoot() {
    static std::string root;
    return root;
}

// Stops at one character, so "/" stays "/", while "a//" becomes "a" and an empty path stays empty.
std::string withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return std::string(path);
}

// The container and its standard folders are the app's own: they are made
// 0700, and a layout left more open by an older version is closed again.
void makeLayout(const std::string& root) {
    // The empty first entry is the root itself, and parents come before their subfolders. A folder
    // that fails is logged and the others are still tried.
    for (const char* sub : {"", "Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"}) {
        const std::string path = *sub ? root + "/" + sub : root;
        std::error_code ec;
        if (!kvCreatePrivateDirectories(path, &ec)) {
            NSLog("KVAppContainer: cannot create %s: %s", path.c_str(), ec.message().c_str());
            continue;
        }
        ::chmod(path.c_str(), kKVPrivateFolderMode);
    }
}

std::string newTemporaryContainer() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string templ = (base / "korvane-container-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ holds the real folder name afterwards.
    if (::mkdtemp(templ.data())) return templ;
    NSLog("KVAppContainer: cannot create a container under %s", base.c_str());
    return (base / "korvane-container").string();
}

}  // namespace

std::string KVAppContainer::root() {
    std::lock_guard lock(containerMutex());
    std::string& root = containerRoot();
    // Empty means not chosen yet, so the environment is not consulted once a root is set. A
    // KV_CONTAINER that is set but empty counts as unset.
    if (root.empty()) {
        const char* env = std::getenv("KV_CONTAINER");
        root = env && *env ? withoutTrailingSlashes(env) : newTemporaryContainer();
        makeLayout(root);
    }
    return root;
}

void KVAppContainer::setRoot(const std::string& path) {
    std::lock_guard lock(containerMutex());
    containerRoot() = withoutTrailingSlashes(path);
    makeLayout(containerRoot());
}

bool KVAppContainer::claimForProcess(std::string* refusal) {
    static std::mutex claimMutex;
    static int heldFd = -1;
    static std::string heldRoot;
    // Read before claimMutex is taken, so the two mutexes are never held together and cannot
    // deadlock by order.
    const std::string container = root();
    std::lock_guard lock(claimMutex);
    // Opening the file again would run into this process's own lock, so a repeated claim is
    // answered from the statics.
    if (heldFd >= 0 && heldRoot == container) return true;
    const std::string path = container + "/" + kLockFileName;
    // A descriptor of its own: locks taken through another open of the same
    // file conflict even within this process, so the earlier claim goes first.
    int fd = kvOpenPrivateFile(path, O_RDWR | O_CREAT | O_NOFOLLOW);
    if (fd < 0) {
        if (refusal) *refusal = "The app container " + container + " cannot be locked: " + std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because pread and close may change errno.
        const int error = errno;
        std::string holder;
        char buffer[32] = {};
        // One byte less than the buffer is read, so the zeroed last byte always ends the string.
        if (error == EWOULDBLOCK && ::pread(fd, buffer, sizeof buffer - 1, 0) > 0) holder = buffer;
        ::close(fd);
        if (refusal) {
            if (error != EWOULDBLOCK) {
                *refusal = "The app container " + container + " cannot be locked: " + std::strerror(error);
            } else {
                // Keeps the leading digits only: "4321\n" gives "4321", and a file that starts
                // with anything else gives no id for the message.
                holder = holder.substr(0, holder.find_first_not_of("0123456789"));
                *refusal = "The app container " + container + " is in use by another app process" +
                           (holder.empty() ? std::string() : " (pid " + holder + ")") +
                           "; this one stops. One container serves one app process at a time.";
            }
        }
        return false;
    }
    // The holder's id, for the refusal another launch prints.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Written only once the lock is won, so a refused launch never overwrites the holder's id.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // The lock holds without it; only the message loses the id.
    }
    // The earlier root is let go only now that the new lock is held, so a refused claim leaves the
    // old one standing. The new descriptor stays open because closing it would release its lock.
    if (heldFd >= 0) ::close(heldFd);
    heldFd = fd;
    heldRoot = container;
    return true;
}

std::string NSHomeDirectory() { return KVAppContainer::root(); }

std::string NSTemporaryDirectory() { return KVAppContainer::root() + "/tmp/"; }

std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned long domainMask,
                                                             bool expandTilde) {
    if (!(domainMask & NSUserDomainMask)) return {};
    const char* sub = nullptr;
    switch (directory) {
        case NSDocumentDirectory: sub = "Documents"; break;
        case NSLibraryDirectory: sub = "Library"; break;
        case NSCachesDirectory: sub = "Library/Caches"; break;
    }
    // Still null only for a value that none of the cases names.
    if (!sub) return {};
    return {(expandTilde ? NSHomeDirectory() : std::string("~")) + "/" + sub};
}

std::string NSStringByAppendingPathComponent(std::string_view path, std::string_view component) {
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    // Slashes at the joint collapse to one: "/a/" with "/b/" gives "/a/b", and "/" with "b" gives
    // "/b". An empty path gives the component without its leading slashes.
    std::string base = withoutTrailingSlashes(path);
    if (base.empty()) return withoutTrailingSlashes(component);
    if (component.empty()) return base;
    if (base != "/") base += '/';
    return withoutTrailingSlashes(base + std::string(component));
}

std::string NSStringLastPathComponent(std::string_view path) {
    const std::string p = withoutTrailingSlashes(path);
    if (p == "/") return p;
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string NSStringByDeletingLastPathComponent(std::string_view path) {
    const std::string p = withoutTrailingSlashes(path);
    if (p == "/") return p;
    const size_t slash = p.rfind('/');
    // A bare "file" has an empty parent, "/file" has "/", and "a//b" gives "a" because the cut
    // leaves a slash that is stripped again.
    if (slash == std::string::npos) return {};
    if (slash == 0) return "/";
    return withoutTrailingSlashes(p.substr(0, slash));
}

std::string NSStringPathExtension(std::string_view path) {
    const std::string last = NSStringLastPathComponent(path);
    const size_t dot = last.rfind('.');
    // A dot at the start or the end makes no extension: ".profile" and "a." have none, while
    // "a.tar.gz" has "gz".
    if (dot == std::string::npos || dot == 0 || dot + 1 == last.size()) return {};
    return last.substr(dot + 1);
}

std::string NSStringByDeletingPathExtension(std::string_view path) {
    const std::string p = withoutTrailingSlashes(path);
    const std::string ext = NSStringPathExtension(p);
    if (ext.empty()) return p;
    // The extra one is the dot: "dir/a.tar.gz" has 12 characters, less 2 and 1 leaves the 9 of
    // "dir/a.tar".
    return p.substr(0, p.size() - ext.size() - 1);
}
