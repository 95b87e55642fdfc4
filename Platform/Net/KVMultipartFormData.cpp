/*
 * Collects form parts and serves them as one multipart body, either streamed or built in memory.
 * Each append stores a finished head next to the bytes, or next to the path and length of a file;
 * the line break after a body and the closing delimiter are added on output. contentLength(),
 * bodyStream() and body() walk the same part list and must keep to the same layout, or the
 * declared length stops matching what is sent. The stream works on its own list of pieces, opens
 * its files together and then hands out the bytes in order.
 */
#include "Net/KVMultipartFormData.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

std::string randomBoundary() {
    std::random_device device;
    std::uniform_int_distribution<uint32_t> dist;
    char buf[40];
    // Zero padding keeps the length constant: 9 characters and twice 8 hex digits make 25, well
    // inside the buffer.
    std::snprintf(buf, sizeof buf, "Boundary+%08X%08X", dist(device), dist(device));
    return buf;
}

// Names and file names go inside a quoted string: quotes and line breaks are
// percent-encoded (as browsers do), so a name cannot end the header early.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// Drops line breaks instead of encoding them, since this text stands outside quotes: "a\r\nb"
// becomes "ab" and cannot start another header line.
std::string headerSafe(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

// Shared by the length check at opening and by a read that ends early; in the second case the
// count passed as now is the number of bytes read so far.
NSErrorPtr fileChanged(const std::string& path, int64_t expected, int64_t now) {
    return NSError::errorWithDomain(
        NSCocoaErrorDomain, NSFileReadCorruptFileError,
        {{NSFilePathErrorKey, path},
         {NSLocalizedDescriptionKey, "The file “" + path + "” changed since it was added to the form (" +
                                         std::to_string(expected) + " bytes then, " + std::to_string(now) +
                                         " now)."}});
}

// The body as a row of pieces: bytes in memory (the part heads and fields
// run together) and files read from disk. Opening opens every file at once,
// so a file that has gone fails the upload before any byte is sent.
class MultipartBodyStream final : public NSInputStream {
public:
    struct Piece {
        std::shared_ptr<const NSData> bytes;
        std::string path;  // a file when bytes is nullptr
        // Bytes this piece must deliver. For a file it is the length recorded at append time, not
        // the one on disk now.
        int64_t length = 0;
    };
    using Pieces = std::shared_ptr<const std::vector<Piece>>;

    explicit MultipartBodyStream(Pieces pieces) : pieces_(std::move(pieces)) {}
    ~MultipartBodyStream() override { closeSource(); }

    int64_t knownLength() const override {
        int64_t total = 0;
        for (const Piece& piece : *pieces_) total += piece.length;
        return total;
    }
    // The copy shares the constant piece list but starts at the first byte with no descriptors of
    // its own, so reading one stream does not move the other.
    std::shared_ptr<NSInputStream> copyUnopened() const override {
        return std::make_shared<MultipartBodyStream>(pieces_);
    }

protected:
    bool openSource(NSErrorPtr& error) override {
        // Every slot starts at -1, so closeSource() can run after a partial opening and skip the
        // files that were never reached.
        files_.assign(pieces_->size(), -1);
        for (size_t i = 0; i < pieces_->size(); ++i) {
            const Piece& piece = (*pieces_)[i];
            if (piece.bytes) continue;
            const int fd = ::open(piece.path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat info {};
            if (fd < 0 || ::fstat(fd, &info) != 0) {
                // Saved first, because the close and the second opening below may overwrite errno.
                const int code = errno;
                if (fd >= 0) ::close(fd);
                // A file stream's own description of what went wrong.
                auto file = NSInputStream::inputStreamWithFileAtPath(piece.path);
                file->open();
                // The second attempt may succeed where the first failed; the saved code then still
                // gives an error to report.
                error = file->streamError() ? file->streamError()
                                            : NSError::errorWithDomain(NSPOSIXErrorDomain, code);
                return false;
            }
            // Stored before the length check, so that closeSource() also releases the descriptor
            // of a file turned down for its length.
            files_[i] = fd;
            if (static_cast<int64_t>(info.st_size) != piece.length) {
                error = fileChanged(piece.path, piece.length, static_cast<int64_t>(info.st_size));
                return false;
            }
        }
        return true;
    }

    // Each call serves at most one piece. With pieces of 100, 0 and 40 bytes and a 64-byte buffer,
    // successive calls return 64, 36, 40 and then 0, provided the file reads are not short.
    long readSource(uint8_t* buffer, unsigned long maxLength, NSErrorPtr& error) override {
        while (index_ < pieces_->size()) {
            const Piece& piece = (*pieces_)[index_];
            const int64_t left = piece.length - offset_;
            // Finished and empty pieces are stepped over here, because returning 0 for them would
            // look like the end of the body.
            if (left <= 0) {
                ++index_;
                offset_ = 0;
                continue;
            }
            // Capped at what is left of the piece, so a file that has grown since it was opened
            // adds no bytes beyond the declared length.
            const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(maxLength)));
            if (piece.bytes) {
                std::memcpy(buffer, piece.bytes->data() + offset_, n);
                offset_ += static_cast<int64_t>(n);
                return static_cast<long>(n);
            }
            ssize_t got;
            do {
                got = ::read(files_[index_], buffer, n);
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                error = NSError::errorWithDomain(NSPOSIXErrorDomain, errno,
                                                 {{NSFilePathErrorKey, piece.path},
                                                  {NSLocalizedDescriptionKey, "The file “" + piece.path +
                                                                                  "” could not be read: " +
                                                                                  std::strerror(errno)}});
                return -1;
            }
            if (got == 0) {  // shorter now than when it was opened
                error = fileChanged(piece.path, piece.length, offset_);
                return -1;
            }
            offset_ += got;
            return static_cast<long>(got);
        }
        return 0;
    }

    void closeSource() override {
        for (int& fd : files_) {
            if (fd >= 0) ::close(fd);
            // Marking the slot closed makes a repeated call harmless; the destructor calls this
            // too, whether or not the stream was closed before.
            fd = -1;
        }
    }

private:
    Pieces pieces_;
    std::vector<int> files_;  // by piece; -1 for bytes
    // The read position: the current piece, and in offset_ the bytes of it already delivered.
    size_t index_ = 0;
    int64_t offset_ = 0;
};

}  // namespace

KVMultipartFormData::KVMultipartFormData() : boundary_(randomBoundary()) {}

// The boundary is used as given, so the caller must choose one that does not occur in the content
// of a part.
KVMultipartFormData::KVMultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

// Completes a part by writing its head. Names and values go in verbatim, so callers must pass them
// through quoted() or headerSafe() first.
void KVMultipartFormData::append(const std::vector<std::pair<std::string, std::string>>& headers, Part part) {
    part.head = "--" + boundary_ + "\r\n";
    for (const auto& [name, value] : headers) part.head += name + ": " + value + "\r\n";
    part.head += "\r\n";
    parts_.push_back(std::move(part));
}

void KVMultipartFormData::appendPartWithFileData(const NSData& data, const std::string& name,
                                                 const std::string& fileName, const std::string& mimeType) {
    append({{"Content-Disposition", "form-data; name=" + quoted(name) + "; filename=" + quoted(fileName)},
            {"Content-Type", headerSafe(mimeType)}},
           {.body = std::make_shared<const NSData>(data)});
}

void KVMultipartFormData::appendPartWithFormData(const NSData& data, const std::string& name) {
    append({{"Content-Disposition", "form-data; name=" + quoted(name)}}, {.body = std::make_shared<const NSData>(data)});
}

bool KVMultipartFormData::appendPartWithFileURL(const NSURL& fileURL, const std::string& name,
                                                const std::string& fileName, const std::string& mimeType,
                                                NSErrorPtr* error) {
    const std::string path = fileURL.isFileURL() ? fileURL.path() : "";
    auto file = NSInputStream::inputStreamWithFileAtPath(path);
    file->open();
    const int64_t length = file->knownLength();
    // Length and error are both taken while the stream is still open. A negative length without an
    // error is refused as well, as the part needs an exact byte count.
    const NSErrorPtr failure = file->streamError();
    file->close();
    if (failure || length < 0) {
        NSErrorSet(error, failure ? failure
                                  : NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadUnknownError,
                                                             {{NSFilePathErrorKey, path},
                                                              {NSLocalizedDescriptionKey,
                                                               "“" + path + "” is not a regular file."}}));
        return false;
    }
    append({{"Content-Disposition", "form-data; name=" + quoted(name) + "; filename=" + quoted(fileName)},
            {"Content-Type", headerSafe(mimeType)}},
           {.filePath = path, .fileLength = length});
    return true;
}

// The headers come out in the map's case-insensitive name order, not in the order they were set,
// and no Content-Disposition is added.
void KVMultipartFormData::appendPartWithHeaders(const HTTPHeaderFields& headers, const NSData& body) {
    std::vector<std::pair<std::string, std::string>> safe;
    for (const auto& [name, value] : headers) safe.emplace_back(headerSafe(name), headerSafe(value));
    append(safe, {.body = std::make_shared<const NSData>(body)});
}

std::string KVMultipartFormData::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

// Works from the recorded lengths without touching the disk. With boundary "X", a field "a"
// holding "hi" has a 49-byte head, 2 bytes of body and 2 for the line break; the closing delimiter
// adds 7, giving 60.
int64_t KVMultipartFormData::contentLength() const {
    int64_t total = static_cast<int64_t>(closing().size());
    for (const Part& part : parts_)
        total += static_cast<int64_t>(part.head.size()) + (part.body ? static_cast<int64_t>(part.body->size())
                                                                      : part.fileLength) + 2;
    return total;
}

// Text gathers in pending until a piece that stands alone interrupts it. A small field, a file and
// another small field give three pieces: the first field with the file's head, the file, and
// everything after it.
std::shared_ptr<NSInputStream> KVMultipartFormData::bodyStream() const {
    auto pieces = std::make_shared<std::vector<MultipartBodyStream::Piece>>();
    std::string pending;  // text waiting to go into one bytes piece
    auto flush = [&] {
        if (pending.empty()) return;
        pieces->push_back({std::make_shared<const NSData>(pending.begin(), pending.end()), "",
                           static_cast<int64_t>(pending.size())});
        pending.clear();
    };
    for (const Part& part : parts_) {
        pending += part.head;
        // Small bodies are copied into the surrounding text to save pieces; larger ones are shared
        // by pointer with the part.
        if (part.body && part.body->size() <= 4096) {
            pending.append(part.body->begin(), part.body->end());
        } else {
            flush();
            if (part.body) {
                pieces->push_back({part.body, "", static_cast<int64_t>(part.body->size())});
            } else {
                pieces->push_back({nullptr, part.filePath, part.fileLength});
            }
        }
        pending += "\r\n";
    }
    pending += closing();
    flush();
    return std::make_shared<MultipartBodyStream>(std::move(pieces));
}

// Takes each file at its present length without comparing it to the recorded one, so the result
// can differ in size from contentLength().
NSData KVMultipartFormData::body(NSErrorPtr* error) const {
    NSData out;
    auto append = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    for (const auto& part : parts_) {
        if (part.body) {
            append(part.head);
            out.insert(out.end(), part.body->begin(), part.body->end());
            append("\r\n");
            continue;
        }
        auto file = NSInputStream::inputStreamWithFileAtPath(part.filePath);
        file->open();
        // The file is read completely before its head is written, so a failure halfway leaves no
        // trace of the part in the result.
        NSData contents;
        uint8_t buffer[64 * 1024];
        long n;
        while ((n = file->read(buffer, sizeof buffer)) > 0) contents.insert(contents.end(), buffer, buffer + n);
        if (n < 0) {
            NSErrorSet(error, file->streamError());
            continue;
        }
        append(part.head);
        out.insert(out.end(), contents.begin(), contents.end());
        append("\r\n");
    }
    append(closing());
    return out;
}

void KVMultipartFormData::applyContentType(NSMutableURLRequest& request) const {
    request.setValue(contentType(), "Content-Type");
}

// The stream and the length must come from the same set of parts; a part appended later is in
// neither until this is called again.
void KVMultipartFormData::applyBodyStream(NSMutableURLRequest& request) const {
    request.setHTTPBodyStream(bodyStream());
    request.setValue(std::to_string(contentLength()), "Content-Length");
    applyContentType(request);
}
