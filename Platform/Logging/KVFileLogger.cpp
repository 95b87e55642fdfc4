#include "Logging/KVFileLogger.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Foundation/NSString.h"

// ------------------------------------------------------------ file manager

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
    if (fileName.size() < app.size() + suffix.size()) return false;
    if (fileName.compare(0, app.size(), app) != 0) return false;
    if (fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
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
    for (unsigned attempt = 1; attempt < 10000 && !created; ++attempt) {
        std::string name = attempt == 1 ? fileName : stem + " " + std::to_string(attempt) + "." + extension;
        std::string path = NSStringByAppendingPathComponent(logDirectory_, name);
        // O_EXCL: a name taken between the check and the creation (another
        // logger of the same directory) moves on to the next number.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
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

    const uint64_t keep = maximumNumberOfLogFiles_;
    if (keep > 0) {
        auto paths = sortedLogFilePaths();
        // The new file is the newest by construction; never delete it even if
        // the file system dates it otherwise.
        std::erase(paths, *created);
        for (size_t i = keep - 1; i < paths.size(); ++i) {
            fileManager->removeItemAtPath(paths[i]);
            std::lock_guard lock(createdMutex_);
            createdSequence_.erase(paths[i]);
        }
    }
    return created;
}

// ------------------------------------------------------------ file logger

KVFileLogger::KVFileLogger(std::shared_ptr<KVLogFileManager> manager)
    : manager_(manager ? std::move(manager) : std::make_shared<KVLogFileManagerDefault>()) {}

KVFileLogger::~KVFileLogger() { closeLogFile(); }

std::string KVFileLogger::activeFilePath() const {
    std::lock_guard lock(fileMutex_);
    return path_;
}

void KVFileLogger::retireCurrentFile() {
    std::lock_guard lock(fileMutex_);
    closeLogFile();
}

void KVFileLogger::closeLogFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
}

bool KVFileLogger::currentFileIsUsable(double now) const {
    if (fd_ < 0) return false;
    struct stat st {};
    // A file deleted or emptied behind our back is not written on.
    if (::fstat(fd_, &st) != 0 || st.st_nlink == 0) return false;
    const uint64_t maxSize = maximumFileSize_;
    if (maxSize > 0 && static_cast<uint64_t>(st.st_size) >= maxSize) return false;
    const double frequency = rollingFrequency_;
    if (frequency > 0 && now - openedAt_ >= frequency) return false;
    return true;
}

bool KVFileLogger::openLogFile() {
    const double now = KVClock::wallNow();
    if (currentFileIsUsable(now)) return true;
    closeLogFile();

    std::string path;
    double openedAt = now;
    if (!triedReuse_) {
        triedReuse_ = true;
        const auto existing = manager_->sortedLogFilePaths();
        if (!existing.empty()) {
            if (auto attributes = NSFileManager::defaultManager()->attributesOfItemAtPath(existing.front())) {
                const uint64_t maxSize = maximumFileSize_;
                const double frequency = rollingFrequency_;
                const bool roomLeft = maxSize == 0 || attributes->fileSize < maxSize;
                const bool fresh = frequency <= 0 || now - attributes->creationDate < frequency;
                if (roomLeft && fresh) {
                    path = existing.front();
                    openedAt = attributes->creationDate;
                }
            }
        }
    }
    if (path.empty()) {
        auto created = manager_->startNewLogFile();
        if (!created) return false;
        path = std::move(*created);
    }
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) return false;
    path_ = std::move(path);
    openedAt_ = openedAt;
    return true;
}

void KVFileLogger::receive(const KVLogMessage& message) {
    std::optional<std::string> text;
    if (auto lineFormatter = formatter()) {
        text = lineFormatter->formatLogMessage(message);
    } else {
        text = message.message + "\n";
    }
    if (!text || text->empty()) return;

    std::lock_guard lock(fileMutex_);
    if (!openLogFile()) return;
    const char* data = text->data();
    size_t left = text->size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // Reaching the size limit closes the file at once, so the next record
    // (of this process or the next) starts a new one.
    const uint64_t maxSize = maximumFileSize_;
    struct stat st {};
    if (maxSize > 0 && ::fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) >= maxSize) closeLogFile();
}

void KVFileLogger::flush() {
    std::lock_guard lock(fileMutex_);
    if (fd_ >= 0) ::fdatasync(fd_);
}
