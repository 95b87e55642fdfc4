#include "QVWebResource/QVWebResourceArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "Foundation/KVPrivateFiles.h"

namespace {

NSErrorPtr archiveError(long code, const std::string& reason) {
    return NSError::errorWithDomain(kQVWebResourceArchiveErrorDomain, code, {{NSLocalizedDescriptionKey, reason}});
}

// minizip's file functions over a read window of our own. minizip seeks
// before every directory entry and local header and reads headers a few
// bytes at a time: through stdio, each seek refills a 4 KB buffer (the
// archive is read about twice over); unbuffered, every few bytes cost a
// system call. The window serves seeks that land inside it, so the archive
// is read about once, in 64 KB reads. Every byte read is counted.
struct WindowFile {
    static constexpr size_t kWindow = 64 * 1024;
    // Two windows: one stays on the central directory at the end while the
    // other moves through the entries, which minizip visits in turn.
    struct Window {
        std::vector<char> bytes = std::vector<char>(kWindow);
        uint64_t start = 0;
        size_t length = 0;
        uint64_t lastUse = 0;
    };
    int fd = -1;
    uint64_t size = 0;
    uint64_t pos = 0;
    Window windows[2];
    uint64_t uses = 0;
    bool failed = false;
};

struct CountingIO {
    uint64_t bytesRead = 0;
};

voidpf ZCALLBACK windowOpen(voidpf, const void* filename, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ || !filename) return nullptr;
    const int fd = ::open(static_cast<const char*>(filename), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    auto* file = new WindowFile;
    file->fd = fd;
    file->size = static_cast<uint64_t>(st.st_size);
    return file;
}

ssize_t preadAll(int fd, char* out, size_t size, uint64_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

uLong ZCALLBACK windowRead(voidpf opaque, voidpf stream, void* out, uLong size) {
    auto* io = static_cast<CountingIO*>(opaque);
    auto* file = static_cast<WindowFile*>(stream);
    char* dest = static_cast<char*>(out);
    uLong done = 0;
    while (done < size && file->pos < file->size) {
        WindowFile::Window* hit = nullptr;
        for (auto& w : file->windows)
            if (file->pos >= w.start && file->pos < w.start + w.length) hit = &w;
        if (hit) {
            const size_t offset = static_cast<size_t>(file->pos - hit->start);
            const size_t n = std::min<size_t>(size - done, hit->length - offset);
            std::memcpy(dest + done, hit->bytes.data() + offset, n);
            hit->lastUse = ++file->uses;
            done += n;
            file->pos += n;
            continue;
        }
        const size_t want = size - done;
        if (want >= WindowFile::kWindow) {
            const ssize_t n = preadAll(file->fd, dest + done, want, file->pos);
            if (n <= 0) {
                file->failed = n < 0;
                break;
            }
            io->bytesRead += static_cast<uint64_t>(n);
            done += static_cast<uLong>(n);
            file->pos += static_cast<uint64_t>(n);
            continue;
        }
        // Move on the window this read continues from (the nearest one
        // starting before it), so that reading through the entries never
        // pushes out the directory; else the one used least recently.
        WindowFile::Window* pick = nullptr;
        for (auto& candidate : file->windows) {
            if (candidate.length == 0 || candidate.start > file->pos) continue;
            if (!pick || candidate.start > pick->start) pick = &candidate;
        }
        if (!pick) pick = file->windows[0].lastUse <= file->windows[1].lastUse ? &file->windows[0] : &file->windows[1];
        WindowFile::Window& w = *pick;
        const ssize_t n = preadAll(file->fd, w.bytes.data(), WindowFile::kWindow, file->pos);
        if (n <= 0) {
            file->failed = n < 0;
            break;
        }
        io->bytesRead += static_cast<uint64_t>(n);
        w.start = file->pos;
        w.length = static_cast<size_t>(n);
        w.lastUse = ++file->uses;
    }
    return done;
}

uLong ZCALLBACK windowWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK windowTell(voidpf, voidpf stream) { return static_cast<WindowFile*>(stream)->pos; }

long ZCALLBACK windowSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<WindowFile*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = file->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = file->size; break;
        default: return -1;
    }
    file->pos = base + offset;
    return 0;
}

int ZCALLBACK windowClose(voidpf, voidpf stream) {
    auto* file = static_cast<WindowFile*>(stream);
    const int result = ::close(file->fd);
    delete file;
    return result;
}

int ZCALLBACK windowError(voidpf, voidpf stream) { return static_cast<WindowFile*>(stream)->failed ? 1 : 0; }

// Unix file type bits of an entry, when the archive was made on Unix
// (version made by, high byte 3): zip tools store symbolic links as entries
// whose data is the link's target.
bool isSymbolicLinkEntry(const unz_file_info64& info) {
    const bool madeOnUnix = ((info.version >> 8) & 0xff) == 3;
    if (!madeOnUnix) return false;
    const unsigned long mode = (info.external_fa >> 16) & 0xffff;
    return (mode & S_IFMT) == S_IFLNK;
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

struct UnzipCloser {
    unzFile file;
    ~UnzipCloser() {
        if (file) unzClose(file);
    }
};

}  // namespace

bool QVWebResourceArchive::isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // "C:..." of an archive made on Windows
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part(name.data() + start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

size_t QVWebResourceArchive::entryNameDepth(const std::string& name) {
    size_t depth = 0;
    bool inPart = false;
    for (const char c : name) {
        if (c == '/')
            inPart = false;
        else if (!inPart) {
            inPart = true;
            ++depth;
        }
    }
    return depth;
}

namespace {

// A name as a refusal shows it: a name may be tens of kilobytes long.
std::string shownName(const std::string& name) {
    constexpr size_t kShown = 120;
    return name.size() <= kShown ? name : name.substr(0, kShown) + "...";
}

// Why the entry at the archive's current position may not be unpacked, with
// the error's code; nothing when it may.
std::optional<std::pair<long, std::string>> entryRefusal(const std::string& name, const unz_file_info64& info) {
    if (!QVWebResourceArchive::isSafeEntryName(name))
        return std::make_pair(long{QVWebResourceArchiveUnsafeEntry}, "entry leaves the folder: " + shownName(name));
    if (QVWebResourceArchive::entryNameDepth(name) > kQVWebResourceMaxNameDepth)
        return std::make_pair(
            long{QVWebResourceArchiveUnsafeEntry},
            "entry nested deeper than " + std::to_string(kQVWebResourceMaxNameDepth) + " levels: " + shownName(name));
    if (isSymbolicLinkEntry(info))
        return std::make_pair(long{QVWebResourceArchiveUnsafeEntry}, "entry is a symbolic link: " + shownName(name));
    return std::nullopt;
}

// The current entry's header and name.
bool currentEntry(unzFile zip, unz_file_info64* info, std::string* name) {
    if (unzGetCurrentFileInfo64(zip, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    name->assign(info->size_filename, '\0');
    return unzGetCurrentFileInfo64(zip, info, name->data(), name->size(), nullptr, 0, nullptr, 0) == UNZ_OK;
}

}  // namespace

bool QVWebResourceArchive::unzipFileAtPath(const std::string& zipPath, const std::string& folder, NSErrorPtr* error,
                                           QVWebResourceArchiveStats* stats, const QVWebResourceUnpackLimits& limits) {
    QVWebResourceArchiveStats local;
    QVWebResourceArchiveStats& s = stats ? *stats : local;
    s = {};

    CountingIO io;
    zlib_filefunc64_def counting{};
    counting.zopen64_file = windowOpen;
    counting.zread_file = windowRead;
    counting.zwrite_file = windowWrite;
    counting.ztell64_file = windowTell;
    counting.zseek64_file = windowSeek;
    counting.zclose_file = windowClose;
    counting.zerror_file = windowError;
    counting.opaque = &io;

    struct StatsUpdate {
        QVWebResourceArchiveStats& stats;
        CountingIO& io;
        ~StatsUpdate() { stats.archiveBytesRead = io.bytesRead; }
    } statsUpdate{s, io};

    UnzipCloser zip{unzOpen2_64(zipPath.c_str(), &counting)};
    if (!zip.file) {
        NSErrorSet(error, archiveError(QVWebResourceArchiveCannotOpen, "cannot open the archive " + zipPath));
        return false;
    }

    auto tooLarge = [&](const std::string& reason) {
        NSErrorSet(error, archiveError(QVWebResourceArchiveTooLarge, reason));
        return false;
    };
    const std::string entriesLimit = "more than " + std::to_string(limits.maxEntries) + " entries";
    const std::string bytesLimit = "more than " + std::to_string(limits.maxBytesWritten) + " bytes unpacked";
    // The directory's own count first: a package of too many entries fails
    // before the first one is made. Entries are counted again as they come.
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(zip.file, &global) == UNZ_OK && global.number_entry > limits.maxEntries) {
        return tooLarge(entriesLimit);
    }

    std::vector<char> buffer(64 * 1024);
    int status = unzGoToFirstFile(zip.file);
    if (status != UNZ_OK) {
        // An archive without entries is valid but installs nothing; anything
        // else is a damaged directory.
        if (status == UNZ_END_OF_LIST_OF_FILE) return true;
        NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read the archive's directory"));
        return false;
    }
    // Every name first, from the directory alone: a package with one
    // refused entry writes nothing at all.
    for (uint64_t seen = 0; status == UNZ_OK; status = unzGoToNextFile(zip.file)) {
        unz_file_info64 info{};
        std::string name;
        if (!currentEntry(zip.file, &info, &name)) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read an entry header"));
            return false;
        }
        if (const auto refusal = entryRefusal(name, info)) {
            NSErrorSet(error, archiveError(refusal->first, refusal->second));
            return false;
        }
        // Past the entry limit the unpacking below stops anyway.
        if (++seen > limits.maxEntries) break;
    }
    if (status != UNZ_OK && status != UNZ_END_OF_LIST_OF_FILE) {
        NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read the archive's directory"));
        return false;
    }
    status = unzGoToFirstFile(zip.file);
    for (; status == UNZ_OK; status = unzGoToNextFile(zip.file)) {
        unz_file_info64 info{};
        std::string name;
        if (!currentEntry(zip.file, &info, &name)) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read an entry name"));
            return false;
        }
        // Its name passed above: the names were checked up to one entry
        // past the limit, and this pass stops at the limit.
        if (s.entries >= limits.maxEntries) return tooLarge(entriesLimit);
        ++s.entries;
        const std::string path = folder + "/" + name;
        if (name.back() == '/') {
            if (!kvCreatePrivateDirectories(path)) {
                NSErrorSet(error, archiveError(QVWebResourceArchiveWriteFailed, "cannot create the folder " + name));
                return false;
            }
            continue;
        }
        // What the entry says it holds; what it really inflates to is
        // counted below.
        if (info.uncompressed_size > limits.maxBytesWritten - s.bytesWritten) {
            return tooLarge(bytesLimit + " (" + name + ")");
        }
        const size_t slash = path.rfind('/');
        if (!kvCreatePrivateDirectories(path.substr(0, slash))) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveWriteFailed, "cannot create the folder of " + name));
            return false;
        }
        if (unzOpenCurrentFile(zip.file) != UNZ_OK) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot open the entry " + name));
            return false;
        }
        // O_NOFOLLOW: the folder is the caller's own and no entry can make a
        // link, but a link planted there must still not be written through.
        const int fd = kvOpenPrivateFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
        if (fd < 0) {
            unzCloseCurrentFile(zip.file);
            NSErrorSet(error, archiveError(QVWebResourceArchiveWriteFailed,
                                           "cannot create " + name + ": " + std::strerror(errno)));
            return false;
        }
        bool ok = true;
        std::string failure;
        long failureCode = QVWebResourceArchiveCorrupt;
        for (;;) {
            const int n = unzReadCurrentFile(zip.file, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (n == 0) break;
            if (n < 0) {
                ok = false;
                failure = "damaged data in " + name;
                break;
            }
            // Inflating past the limit (past what the entry stated, too):
            // the excess is never written.
            if (static_cast<uint64_t>(n) > limits.maxBytesWritten - s.bytesWritten) {
                ok = false;
                failureCode = QVWebResourceArchiveTooLarge;
                failure = bytesLimit + " (" + name + ")";
                break;
            }
            if (!writeAll(fd, buffer.data(), static_cast<size_t>(n))) {
                ok = false;
                failureCode = QVWebResourceArchiveWriteFailed;
                failure = "cannot write " + name + ": " + std::strerror(errno);
                break;
            }
            s.bytesWritten += static_cast<uint64_t>(n);
        }
        if (::close(fd) != 0 && ok) {
            ok = false;
            failureCode = QVWebResourceArchiveWriteFailed;
            failure = "cannot write " + name + ": " + std::strerror(errno);
        }
        // Closing checks the entry's CRC once all of it has been read.
        const int closed = unzCloseCurrentFile(zip.file);
        if (ok && closed != UNZ_OK) {
            ok = false;
            failure = closed == UNZ_CRCERROR ? "checksum mismatch in " + name : "damaged data in " + name;
        }
        if (!ok) {
            NSErrorSet(error, archiveError(failureCode, failure));
            return false;
        }
    }
    if (status != UNZ_END_OF_LIST_OF_FILE) {
        NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read the archive's directory"));
        return false;
    }
    return true;
}
