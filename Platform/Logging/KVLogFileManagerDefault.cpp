/*
 * Creates, recognises, lists and prunes the dated log files of one directory. A name written by
 * logFileNameForDate has to pass countsAsLogFile later, as sortedLogFilePaths lists only such
 * names and startNewLogFile deletes only what that list holds; an override of one must keep the
 * other in step. Sequence numbers, guarded by createdMutex_, rank files whose creation dates are
 * equal. That mutex is not recursive, so startNewLogFile releases it before it asks for the list.
 */
#include "Logging/KVLogFileManagerDefault.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"

KVLogFileManagerDefault::KVLogFileManagerDefault(std::string logDirectory) : logDirectory_(std::move(logDirectory)) {
    if (logDirectory_.empty()) {
        const auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
        logDirectory_ = NSStringByAppendingPathComponent(caches.empty() ? NSHomeDirectory() : caches.front(), "Logs");
    }
}

std::string KVLogFileManagerDefault::appName() const {
    if (auto bundle = NSBundle::mainBundle()) {
        std::string identifier = bundle->bundleIdentifier();
        if (!identifier.empty()) return identifier;
    }
    if (program_invocation_short_name && *program_invocation_short_name) return program_invocation_short_name;
    return "";
}

// The fixed locale and UTC keep names independent of the device's settings, so a date written
// under one setting still parses under another.
std::shared_ptr<NSDateFormatter> KVLogFileManagerDefault::logFileDateFormatter() const {
    auto formatter = std::make_shared<NSDateFormatter>();
    formatter->setDateFormat("yyyy'-'MM'-'dd' 'HH'-'mm'-'ss");
    formatter->setLocale(NSLocale("en_US_POSIX"));
    formatter->setTimeZone(NSTimeZone::timeZoneForSecondsFromGMT(0));
    return formatter;
}

std::string KVLogFileManagerDefault::logFileNameForDate(double date) const {
    return appName() + " " + logFileDateFormatter()->stringFromDate(date) + ".log";
}

bool KVLogFileManagerDefault::countsAsLogFile(const std::string& fileName) const {
    const std::string app = appName();
    const std::string suffix = ".log";
    // Guards the unsigned subtractions below, which would wrap around for a name shorter than both
    // parts together.
    if (fileName.size() < app.size() + suffix.size()) return false;
    if (fileName.compare(0, app.size(), app) != 0) return false;
    if (fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
    // For "app 2001-02-03 04-05-06.log" and the application name "app" the middle is 20 characters
    // long and starts with a blank, so it splits into "", the day and the time. A " 2" before the
    // suffix adds a fourth piece, which is not checked.
    const std::string middle = fileName.substr(app.size(), fileName.size() - app.size() - suffix.size());
    if (middle.size() <= 16) return false;
    const auto pieces = NSStringComponentsSeparatedByString(middle, " ");
    if (pieces.size() != 3 && pieces.size() != 4) return false;
    return logFileDateFormatter()->dateFromString(pieces[1] + " " + pieces[2]).has_value();
}

std::map<std::string, uint64_t> KVLogFileManagerDefault::createdSequenceSnapshot() const {
    std::lock_guard lock(createdMutex_);
    return createdSequence_;
}

std::vector<std::string> KVLogFileManagerDefault::sortedLogFilePaths() const {
    struct Entry {
        std::string path;
        double created;
        uint64_t sequence;
    };
    auto fileManager = NSFileManager::defaultManager();
    const auto sequences = createdSequenceSnapshot();
    std::vector<Entry> entries;
    for (const auto& name : fileManager->contentsOfDirectoryAtPath(logDirectory_)) {
        if (!countsAsLogFile(name)) continue;
        std::string path = NSStringByAppendingPathComponent(logDirectory_, name);
        auto attributes = fileManager->attributesOfItemAtPath(path);
        if (!attributes || attributes->fileType != NSFileTypeRegular) continue;
        // Looked up before the path is moved into the entry. Files this manager has no number for
        // get 0 and so rank as older than its own, numbered from 1, when the dates are equal.
        auto found = sequences.find(path);
        entries.push_back({std::move(path), attributes->creationDate, found == sequences.end() ? 0 : found->second});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.created != b.created) return a.created > b.created;
        if (a.sequence != b.sequence) return a.sequence > b.sequence;
        return a.path > b.path;
    });
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (auto& entry : entries) paths.push_back(std::move(entry.path));
    return paths;
}

std::optional<std::string> KVLogFileManagerDefault::startNewLogFile() {
    auto fileManager = NSFileManager::defaultManager();
    if (!fileManager->createDirectoryAtPath(logDirectory_, true)) return std::nullopt;

    const std::string fileName = logFileNameForDate(KVClock::wallNow());
    const std::string stem = NSStringByDeletingPathExtension(fileName);
    const std::string extension = NSStringPathExtension(fileName);
    std::optional<std::string> created;
    // Names are tried as "x.log", "x 2.log" and so on up to "x 9999.log"; an error other than a
    // taken name ends the search, since another number would not help.
    for (unsigned attempt = 1; attempt < 10000 && !created; ++attempt) {
        std::string name = attempt == 1 ? fileName : stem + " " + std::to_string(attempt) + "." + extension;
        std::string path = NSStringByAppendingPathComponent(logDirectory_, name);
        // O_EXCL: a name taken between the check and the creation (another
        // logger of the same directory) moves on to the next number.
        const int fd = kvOpenPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0) {
            ::close(fd);
            created = std::move(path);
        } else if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    if (!created) return std::nullopt;
    {
        std::lock_guard lock(createdMutex_);
        createdSequence_[*created] = nextSequence_++;
    }

    // Read once, so that a change from another thread cannot make it 0 between the test and the
    // subtraction.
    const uint64_t keep = maximumNumberOfLogFiles_;
    if (keep > 0) {
        auto paths = sortedLogFilePaths();
        // The new file is the newest by construction; never delete it even if
        // the file system dates it otherwise.
        std::erase(paths, *created);
        // The new file is already out of the list but takes one of the places: with keep at 5,
        // indexes 0 to 3 stay and deletion starts at 4; with keep at 1 every other listed file
        // goes.
        for (size_t i = keep - 1; i < paths.size(); ++i) {
            fileManager->removeItemAtPath(paths[i]);
            std::lock_guard lock(createdMutex_);
            createdSequence_.erase(paths[i]);
        }
    }
    return created;
}
