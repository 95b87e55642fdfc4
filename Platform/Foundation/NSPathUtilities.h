// The app container (the sandbox home) and path helpers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The app's home folder. Its root comes from setRoot(), else the environment
// variable KV_CONTAINER, else a new folder under the system temp directory
// made on first use. The root always holds Documents, Library,
// Library/Caches, Library/Preferences and tmp (created when the root is set).
//
// One container is used by one app process at a time: claimForProcess() takes
// an exclusive lock (flock) on the file ".container.lock" in the root, kept
// until the process ends, when the kernel releases it (also after a crash or
// a kill). Two processes writing one container's files (the statistics
// queue, the caches, the preferences) would each replace what the other
// wrote.
class KVAppContainer {
public:
    static std::string root();
    static void setRoot(const std::string& path);

    static constexpr const char* kLockFileName = ".container.lock";
    // Claims the current root for this process; true when this process holds
    // it (claiming again is answered true; claiming another root lets the
    // earlier one go). False when another process holds it, with `refusal`
    // set to the one line that says so (holder's process id when known), or
    // when the lock file cannot be opened (the reason in `refusal`).
    static bool claimForProcess(std::string* refusal = nullptr);
};

enum NSSearchPathDirectory : unsigned long {
    NSLibraryDirectory = 5,
    NSDocumentDirectory = 9,
    NSCachesDirectory = 13,
};
enum NSSearchPathDomainMask : unsigned long { NSUserDomainMask = 1 };

std::string NSHomeDirectory();
// "<home>/tmp/" (with the trailing slash, as the platform).
std::string NSTemporaryDirectory();
// One path for the user domain ("~/Documents" style when expandTilde is
// false); empty for other domains.
std::vector<std::string> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory,
                                                             unsigned long domainMask, bool expandTilde);

// Path-string helpers (the platform's NSString path methods).
std::string NSStringByAppendingPathComponent(std::string_view path, std::string_view component);
std::string NSStringLastPathComponent(std::string_view path);
std::string NSStringByDeletingLastPathComponent(std::string_view path);
std::string NSStringPathExtension(std::string_view path);
std::string NSStringByDeletingPathExtension(std::string_view path);
