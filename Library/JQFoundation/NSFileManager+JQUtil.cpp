/*
 * Finds the sandbox folders and marks items as excluded from backup through extended attributes.
 * Marking goes through NSFileManager_addSkipBackupAttributeToItemAtPath, which picks the attribute
 * by system version and logs failures; the application support folder and createDirectoryAtPath
 * both rely on it. Errors from the attribute calls are wrapped as Cocoa errors with the POSIX
 * error underneath. The only state shared between calls is the application support path, set up
 * once.
 */
#include "JQFoundation/NSFileManager+JQUtil.h"

#include <sys/xattr.h>

#include <cctype>
#include <cerrno>
#include <mutex>

#include "Foundation/NSLog.h"
#include "Foundation/NSPathUtilities.h"
#include "UIKit/UIDevice.h"

namespace {

// Where the excluded-from-backup resource value lives, and the attribute
// that systems of version 5.0.1 read instead.
constexpr const char* kExcludedAttribute = "user.NSURLIsExcludedFromBackupKey";
constexpr const char* kMobileBackupAttribute = "user.com.apple.MobileBackup";

// Gives an empty string when the search finds no folder.
std::string firstPath(NSSearchPathDirectory directory) {
    const auto paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, true);
    return paths.empty() ? std::string() : paths.front();
}

NSErrorPtr xattrError(const std::string& path, int err) {
    UserInfo info;
    info[NSFilePathErrorKey] = path;
    info[NSUnderlyingErrorKey] = NSError::errorWithDomain(NSPOSIXErrorDomain, err);
    return NSError::errorWithDomain(NSCocoaErrorDomain, err == ENOENT ? NSFileNoSuchFileError : NSFileWriteUnknownError,
                                    std::move(info));
}

bool setAttribute(const std::string& path, const char* name, const void* value, size_t size, NSErrorPtr* error) {
    // Flags of 0 create the attribute or replace an existing one, so marking an item twice
    // succeeds.
    if (::setxattr(path.c_str(), name, value, size, 0) == 0) return true;
    // errno is read straight after the failed call, before another library call can change it.
    NSErrorSet(error, xattrError(path, errno));
    return false;
}

// Compares dotted version texts numerically, part by part ("5.1" > "5.0.1").
int compareVersions(const std::string& a, const std::string& b) {
    // Reads one number and leaves the index after its dot. Past the end of the text it yields 0,
    // so "5.1" equals "5.1.0". Characters other than digits are ignored.
    auto part = [](const std::string& text, size_t& i) {
        long value = 0;
        for (; i < text.size() && text[i] != '.'; ++i) {
            if (std::isdigit(static_cast<unsigned char>(text[i]))) value = value * 10 + (text[i] - '0');
        }
        ++i;  // past the dot
        return value;
    };
    size_t i = 0, j = 0;
    // Runs until both texts are used up, so a longer version still counts: "5.0.1" against "5.0"
    // is decided by 1 against 0. Comparing numbers also places "10.0" after "5.1", which plain
    // text order would not.
    while (i < a.size() || j < b.size()) {
        const long x = part(a, i);
        const long y = part(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

bool KVSetItemExcludedFromBackup(const std::string& path, bool excluded, NSErrorPtr* error) {
    // Clearing the mark stores '0' and leaves the attribute in place, so readers must look at the
    // value and not just at its presence.
    const char value = excluded ? '1' : '0';
    return setAttribute(path, kExcludedAttribute, &value, 1, error);
}

bool KVIsItemExcludedFromBackup(const std::string& path) {
    char value = 0;
    // A missing item, a missing attribute and a value longer than one byte all fail the length
    // test and read as not excluded.
    return ::getxattr(path.c_str(), kExcludedAttribute, &value, 1) == 1 && value == '1';
}

std::string NSFileManager_appPath() { return NSStringByAppendingPathComponent(NSHomeDirectory(), "Applications"); }
std::string NSFileManager_docPath() { return firstPath(NSDocumentDirectory); }
std::string NSFileManager_libPath() { return firstPath(NSLibraryDirectory); }
std::string NSFileManager_libCachePath() { return firstPath(NSCachesDirectory); }
std::string NSFileManager_tmpPath() { return NSTemporaryDirectory(); }

std::string NSFileManager_appSupportPath() {
    static std::once_flag once;
    static std::string path;
    // Concurrent first callers wait until the folder work is done. Nothing called in here may call
    // this function again, since it would wait on itself.
    std::call_once(once, [] {
        // The path is set before the folder is checked, so callers receive it even when creation
        // fails, and later calls do not try again.
        path = NSStringByAppendingPathComponent(NSFileManager_libPath(), "Application Support");
        auto manager = NSFileManager::defaultManager();
        bool isDirectory = false;
        if (manager->fileExistsAtPath(path, &isDirectory)) {
            if (isDirectory) {
                NSFileManager_addSkipBackupAttributeToItemAtPath(path);
                return;
            }
            // A plain file with this name would block the folder's creation, so it is removed
            // first.
            manager->removeItemAtPath(path);
        }
        if (manager->createDirectoryAtPath(path, true)) NSFileManager_addSkipBackupAttributeToItemAtPath(path);
    });
    return path;
}

std::vector<std::string> NSFileManager_allFilesOfDirectoryAtPath(const std::string& directory, NSErrorPtr* error) {
    auto manager = NSFileManager::defaultManager();
    std::vector<std::string> files;
    for (const auto& name : manager->contentsOfDirectoryAtPath(directory, error)) {
        const std::string full = NSStringByAppendingPathComponent(directory, name);
        bool isDirectory = false;
        // Looks up each entry again to leave out subfolders, which are not searched; an entry that
        // has vanished since the listing is left out too.
        if (manager->fileExistsAtPath(full, &isDirectory) && !isDirectory) files.push_back(full);
    }
    return files;
}

bool NSFileManager_addSkipBackupAttributeToItemAtPath(const std::string& path) {
    // A missing item returns false without a log entry.
    if (!NSFileManager::defaultManager()->fileExistsAtPath(path)) return false;
    const std::string version = UIDevice::currentDevice()->systemVersion();
    NSErrorPtr error;
    bool marked = false;
    // The order matters: 5.1 and later take the newer attribute, the exact text "5.0.1" takes the
    // older one, and any other version is refused.
    if (compareVersions(version, "5.1") >= 0) {
        marked = KVSetItemExcludedFromBackup(path, true, &error);
    } else if (version == "5.0.1") {
        const unsigned char one = 1;
        marked = setAttribute(path, kMobileBackupAttribute, &one, 1, &error);
    } else {
        NSLog("Can not add 'do no back up' attribute at systems before 5.0.1");
        return false;
    }
    if (!marked) {
        NSLog("Error excluding %s from backup %s", NSStringLastPathComponent(path).c_str(),
              error ? error->localizedDescription().c_str() : "(null)");
    }
    return marked;
}

bool createDirectoryAtPath(NSFileManager& manager, const std::string& path, bool withIntermediateDirectories,
                           NSErrorPtr* error, bool backup2iCloud) {
    const bool created = manager.createDirectoryAtPath(path, withIntermediateDirectories, error);
    // Marking is an extra step: if it fails, the result still reports that the folder was created.
    if (created && !backup2iCloud) NSFileManager_addSkipBackupAttributeToItemAtPath(path);
    return created;
}
