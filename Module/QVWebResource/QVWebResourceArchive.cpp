#include "QVWebResource/QVWebResourceArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <unzip.h>

#include "Foundation/KVPrivateFiles.h"

namespace {

NSErrorPtr archiveError(long code, const std::string& reason) {
    return NSError::errorWithDomain(kQVWebResourceArchiveErrorDomain, code, {{NSLocalizedDescriptionKey, reason}});
}

// minizip's file functions with every read counted: what unpacking costs in
// reads of the archive is measured, not guessed.
struct CountingIO {
    zlib_filefunc64_def inner{};
    uint64_t bytesRead = 0;
};

voidpf ZCALLBACK countingOpen(voidpf opaque, const void* filename, int mode) {
    auto* io = static_cast<CountingIO*>(opaque);
    return io->inner.zopen64_file(io->inner.opaque, filename, mode);
}
uLong ZCALLBACK countingRead(voidpf opaque, voidpf stream, void* buf, uLong size) {
    auto* io = static_cast<CountingIO*>(opaque);
    const uLong n = io->inner.zread_file(io->inner.opaque, stream, buf, size);
    io->bytesRead += n;
    return n;
}
uLong ZCALLBACK countingWrite(voidpf opaque, voidpf stream, const void* buf, uLong size) {
    auto* io = static_cast<CountingIO*>(opaque);
    return io->inner.zwrite_file(io->inner.opaque, stream, buf, size);
}
ZPOS64_T ZCALLBACK countingTell(voidpf opaque, voidpf stream) {
    auto* io = static_cast<CountingIO*>(opaque);
    return io->inner.ztell64_file(io->inner.opaque, stream);
}
long ZCALLBACK countingSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    auto* io = static_cast<CountingIO*>(opaque);
    return io->inner.zseek64_file(io->inner.opaque, stream, offset, origin);
}
int ZCALLBACK countingClose(voidpf opaque, voidpf stream) {
    auto* io = static_cast<CountingIO*>(opaque);
    return io->inner.zclose_file(io->inner.opaque, stream);
}
int ZCALLBACK countingError(voidpf opaque, voidpf stream) {
    auto* io = static_cast<CountingIO*>(opaque);
    return io->inner.zerror_file(io->inner.opaque, stream);
}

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

bool QVWebResourceArchive::unzipFileAtPath(const std::string& zipPath, const std::string& folder, NSErrorPtr* error,
                                           QVWebResourceArchiveStats* stats) {
    QVWebResourceArchiveStats local;
    QVWebResourceArchiveStats& s = stats ? *stats : local;
    s = {};

    CountingIO io;
    fill_fopen64_filefunc(&io.inner);
    zlib_filefunc64_def counting{};
    counting.zopen64_file = countingOpen;
    counting.zread_file = countingRead;
    counting.zwrite_file = countingWrite;
    counting.ztell64_file = countingTell;
    counting.zseek64_file = countingSeek;
    counting.zclose_file = countingClose;
    counting.zerror_file = countingError;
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

    std::vector<char> buffer(64 * 1024);
    int status = unzGoToFirstFile(zip.file);
    if (status != UNZ_OK) {
        // An archive without entries is valid but installs nothing; anything
        // else is a damaged directory.
        if (status == UNZ_END_OF_LIST_OF_FILE) return true;
        NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read the archive's directory"));
        return false;
    }
    for (; status == UNZ_OK; status = unzGoToNextFile(zip.file)) {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip.file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read an entry header"));
            return false;
        }
        std::string name(info.size_filename, '\0');
        if (unzGetCurrentFileInfo64(zip.file, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveCorrupt, "cannot read an entry name"));
            return false;
        }
        if (!isSafeEntryName(name)) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveUnsafeEntry, "entry leaves the folder: " + name));
            return false;
        }
        if (isSymbolicLinkEntry(info)) {
            NSErrorSet(error, archiveError(QVWebResourceArchiveUnsafeEntry, "entry is a symbolic link: " + name));
            return false;
        }
        ++s.entries;
        const std::string path = folder + "/" + name;
        if (name.back() == '/') {
            if (!kvCreatePrivateDirectories(path)) {
                NSErrorSet(error, archiveError(QVWebResourceArchiveWriteFailed, "cannot create the folder " + name));
                return false;
            }
            continue;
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
