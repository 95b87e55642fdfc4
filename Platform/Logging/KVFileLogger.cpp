/*
 * Appends log records to one open file and decides when that file has to give way to another. Each
 * record is formatted first, then written under fileMutex_ after openLogFile has kept the current
 * file, reused an existing one or asked the manager for a new one. Size, age, deletion and
 * retireCurrentFile each end a file's use. The private helpers take no lock and rely on their
 * caller for it.
 */
#include "Logging/KVFileLogger.h"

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
#include "Logging/KVLogFileManagerDefault.h"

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

// Resetting fd_ to -1 makes a second call harmless and sends the next record through the reuse or
// creation path.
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
    // Zero means no size limit, and a rolling frequency of zero or less means no age limit.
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
        // Set before looking, so reuse is tried once per logger. Later changes of file go straight
        // to a new one.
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
                    // Keeps the file's real age: with a 24-hour limit, a file created 20 hours ago
                    // is used for 4 more, not for another 24.
                    openedAt = attributes->creationDate;
                }
            }
        }
    }
    if (path.empty()) {
        auto created = manager_->startNewLogFile();
        // The record being logged is dropped, and the next one tries again.
        if (!created) return false;
        path = std::move(*created);
    }
    fd_ = kvOpenPrivateFile(path, O_WRONLY | O_APPEND);  // also closes a file an older version left 0644
    if (fd_ < 0) return false;
    path_ = std::move(path);
    openedAt_ = openedAt;
    return true;
}

void KVFileLogger::receive(const KVLogMessage& message) {
    std::optional<std::string> text;
    // Formatting happens before the lock is taken, so a slow formatter does not hold up other
    // threads. A formatter can suppress a record by returning nothing or an empty text, and no
    // file is opened for it.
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
    // write may take only part of the text, so the loop goes on from where it stopped. An
    // interrupted call is repeated; any other error gives up the rest of the record.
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
    // Records are not split, so a file can pass the limit: at 990 bytes with a limit of 1000, a
    // 50-byte record is written whole, and the file closes at 1040.
    if (maxSize > 0 && ::fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) >= maxSize) closeLogFile();
}

void KVFileLogger::flush() {
    std::lock_guard lock(fileMutex_);
    // Asks the system to push written data to the storage device; with no file open there is
    // nothing to do.
    if (fd_ >= 0) ::fdatasync(fd_);
}
