// Unpacking an offline-resource package (a zip archive without password)
// with minizip.
//
// A package comes from the network, so its entry names are outside input:
// every entry must stay inside the folder it is unpacked into. A name that is
// absolute, climbs with "..", uses a backslash or a drive letter, or an entry
// stored as a symbolic link fails the whole package; nothing is ever written
// outside the folder. A damaged archive (bad headers, a CRC mismatch, a
// stream cut short) and a failed write (a full disk) fail it as well.
// A name of more than kQVWebResourceMaxNameDepth levels ("a/b/c" has three)
// fails it too: no real package nests that deep, and a name thousands of
// levels deep would cost a folder each. All names are checked against these
// rules before the first entry is written, so a refused package writes
// nothing.
//
// A few kilobytes of archive can inflate to gigabytes, or hold hundreds of
// thousands of empty entries, so unpacking is bounded: by the bytes written
// and by the number of entries (QVWebResourceUnpackLimits). The archive's
// own claims (its entry count, an entry's stated size) are checked before
// anything is written, and the bytes actually inflated are counted as they
// come, since a header may lie; the first excess fails the package.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/NSError.h"

inline const std::string kQVWebResourceArchiveErrorDomain = "QVWebResourceArchive";

// The most levels (folders and the file) an entry's name may have.
inline constexpr size_t kQVWebResourceMaxNameDepth = 64;

// Codes of the archive's errors.
enum QVWebResourceArchiveError : long {
    QVWebResourceArchiveCannotOpen = 1,   // not a zip archive, or unreadable
    QVWebResourceArchiveUnsafeEntry = 2,  // a name leaving the folder or nested too deep, or a link
    QVWebResourceArchiveCorrupt = 3,      // bad entry data or checksum
    QVWebResourceArchiveWriteFailed = 4,  // the folder or a file could not be written
    QVWebResourceArchiveTooLarge = 5,     // more bytes or entries than the limits allow
};

// How much one package may put on disk. Real packages are one data file of a
// few megabytes at most, beside a handful of other entries.
struct QVWebResourceUnpackLimits {
    uint64_t maxBytesWritten = 64ull * 1024 * 1024;  // uncompressed bytes, all entries together
    uint64_t maxEntries = 4096;                      // files and folders
};

// What one unpacking did, for the caller's log and for measurements.
struct QVWebResourceArchiveStats {
    uint64_t entries = 0;
    uint64_t bytesWritten = 0;     // uncompressed bytes written to files
    uint64_t archiveBytesRead = 0;  // bytes read from the archive file
};

class QVWebResourceArchive {
public:
    QVWebResourceArchive() = delete;

    // Unpacks every entry of the archive into `folder`, which must exist;
    // existing files of the same names are overwritten. On failure answers
    // false with an error of kQVWebResourceArchiveErrorDomain whose user info
    // "reason" names the entry or cause; entries already written stay (the
    // caller unpacks into a folder of its own and throws it away). Past a
    // limit nothing more is written: the bytes on disk never exceed
    // limits.maxBytesWritten, nor the entries limits.maxEntries.
    static bool unzipFileAtPath(const std::string& zipPath, const std::string& folder, NSErrorPtr* error = nullptr,
                                QVWebResourceArchiveStats* stats = nullptr,
                                const QVWebResourceUnpackLimits& limits = {});

    // True when an entry name, as stored, names a place inside the folder.
    static bool isSafeEntryName(const std::string& name);
    // The levels of an entry name: its parts between slashes, empty ones
    // (a doubled or trailing slash) not counted.
    static size_t entryNameDepth(const std::string& name);
};
