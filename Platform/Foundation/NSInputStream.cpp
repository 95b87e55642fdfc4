/*
 * Serves bytes from memory or from a file behind one state machine held in the base class. The
 * factories pick a source class; open(), read() and close() check and move status_, then hand the
 * work to openSource(), readSource() and closeSource(). A source keeps its own position or
 * descriptor, and reports failure by its return value plus an error that the base stores for
 * streamError(). open() must come first: reading an unopened stream answers -1.
 */
#include "Foundation/NSInputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

class DataInputStream final : public NSInputStream {
public:
    explicit DataInputStream(std::shared_ptr<const NSData> data) : data_(std::move(data)) {}

    int64_t knownLength() const override { return static_cast<int64_t>(data_->size()); }
    // The copy shares the same immutable bytes but has its own offset_, so it starts at byte 0
    // wherever this stream stands.
    std::shared_ptr<NSInputStream> copyUnopened() const override {
        return std::make_shared<DataInputStream>(data_);
    }

protected:
    bool openSource(NSErrorPtr&) override { return true; }
    long readSource(uint8_t* buffer, unsigned long maxLength, NSErrorPtr&) override {
        // offset_ never passes the size, so the subtraction cannot wrap. With 10 bytes, offset_ 8
        // and maxLength 4, n is 2; the next call gets 0, which read() takes as the end.
        const size_t n = std::min<size_t>(maxLength, data_->size() - offset_);
        if (n > 0) std::memcpy(buffer, data_->data() + offset_, n);
        offset_ += n;
        return static_cast<long>(n);
    }

private:
    std::shared_ptr<const NSData> data_;
    size_t offset_ = 0;
};

// Takes errno as a value, so calls made while the error is built cannot change the code it
// reports.
NSErrorPtr fileError(int code, const std::string& path) {
    long cocoa = code == ENOENT || code == ENOTDIR ? NSFileReadNoSuchFileError
                 : code == EACCES || code == EPERM ? NSFileReadNoPermissionError
                                                   : NSFileReadUnknownError;
    return NSError::errorWithDomain(
        NSCocoaErrorDomain, cocoa,
        {{NSFilePathErrorKey, path},
         {NSLocalizedDescriptionKey, "The file “" + path + "” could not be read: " + std::strerror(code)},
         {NSUnderlyingErrorKey, NSError::errorWithDomain(NSPOSIXErrorDomain, code)}});
}

class FileInputStream final : public NSInputStream {
public:
    explicit FileInputStream(std::string path) : path_(std::move(path)) {}
    ~FileInputStream() override { closeSource(); }

    int64_t knownLength() const override { return length_; }
    std::shared_ptr<NSInputStream> copyUnopened() const override { return std::make_shared<FileInputStream>(path_); }

protected:
    bool openSource(NSErrorPtr& error) override {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        // A read-only open of a directory succeeds, so it is refused here rather than at the first
        // read. errno is set after close(), which may overwrite it.
        if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
            ::close(fd_);
            fd_ = -1;
            errno = EISDIR;
        }
        if (fd_ < 0) {
            error = fileError(errno, path_);
            return false;
        }
        // Only a regular file has a size known in advance; a pipe or device keeps length_ at -1.
        // If fstat fails, the zeroed info leads here too.
        if (S_ISREG(info.st_mode)) length_ = static_cast<int64_t>(info.st_size);
        return true;
    }
    long readSource(uint8_t* buffer, unsigned long maxLength, NSErrorPtr& error) override {
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, maxLength);
            if (n >= 0) return static_cast<long>(n);
            if (errno == EINTR) continue;
            error = fileError(errno, path_);
            return -1;
        }
    }
    void closeSource() override {
        if (fd_ >= 0) ::close(fd_);
        // Forgetting the descriptor makes a repeated call harmless: the destructor runs this again
        // after close(), when the number may belong to another file.
        fd_ = -1;
    }

private:
    std::string path_;
    int fd_ = -1;
    int64_t length_ = -1;
};

}  // namespace

std::shared_ptr<NSInputStream> NSInputStream::inputStreamWithData(NSData data) {
    return std::make_shared<DataInputStream>(std::make_shared<const NSData>(std::move(data)));
}

std::shared_ptr<NSInputStream> NSInputStream::inputStreamWithFileAtPath(const std::string& path) {
    return std::make_shared<FileInputStream>(path);
}

std::shared_ptr<NSInputStream> NSInputStream::inputStreamWithURL(const NSURL& url) {
    return url.isFileURL() ? inputStreamWithFileAtPath(url.path()) : nullptr;
}

NSInputStream::~NSInputStream() = default;

void NSInputStream::open() {
    if (status_ != NSStreamStatusNotOpen) return;
    status_ = NSStreamStatusOpening;
    NSErrorPtr error;
    if (openSource(error)) {
        status_ = NSStreamStatusOpen;
    } else {
        error_ = std::move(error);
        status_ = NSStreamStatusError;
    }
}

void NSInputStream::close() {
    if (status_ == NSStreamStatusNotOpen || status_ == NSStreamStatusClosed) return;
    closeSource();
    // A failed stream stays in the error state after close().
    if (status_ != NSStreamStatusError) status_ = NSStreamStatusClosed;
}

long NSInputStream::read(uint8_t* buffer, unsigned long maxLength) {
    if (status_ == NSStreamStatusAtEnd) return 0;
    if (status_ != NSStreamStatusOpen) return -1;
    // Must come before readSource(), whose 0 for an empty request would be mistaken for the end.
    if (maxLength == 0) return 0;
    NSErrorPtr error;
    status_ = NSStreamStatusReading;
    const long n = readSource(buffer, maxLength, error);
    if (n < 0) {
        error_ = error ? std::move(error) : NSError::errorWithDomain(NSPOSIXErrorDomain, EIO);
        status_ = NSStreamStatusError;
        closeSource();
        return -1;
    }
    status_ = n == 0 ? NSStreamStatusAtEnd : NSStreamStatusOpen;
    return n;
}

bool NSInputStream::hasBytesAvailable() const {
    return status_ == NSStreamStatusOpen;
}
