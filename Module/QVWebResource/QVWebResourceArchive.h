// Unpacking an offline-resource package (a zip archive without password)
// with minizip.
//
// A package comes from the network, so its entry names are outside input:
// every entry must stay inside the folder it is unpacked into. A name that is
// absolute, climbs with "..", uses a backslash or a drive letter, or an entry
// stored as a symbolic link fails the whole package; nothing is ever written
// outside the folder. A damaged archive (bad headers, a CRC mismatch, a
// stream cut short) and a failed write (a full disk) fail it as well.
#pragma once

#include <cstdint>
#include <string>

#include "Foundation/NSError.h"

inline const std::string kQVWebResourceArchiveErrorDomain = "QVWebResourceArchive";

// Codes of the archive's errors.
enum QVWebResourceArchiveError : long {
    QVWebResourceArchiveCannotOpen = 1,    // not a zip archive, or unreadable
    QVWebResourceArchiveUnsafeEntry = 2,   // a name leaving the folder, or a link
    QVWebResourceArchiveCorrupt = 3,       // bad entry data or checksum
    QVWebResourceArchiveWriteFailed = 4,   // the folder or a file could not be written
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
    // caller unpacks into a folder of its own and throws it away).
    static bool unzipFileAtPath(const std::string& zipPath, const std::string& folder, NSErrorPtr* error = nullptr,
                                QVWebResourceArchiveStats* stats = nullptr);

    // True when an entry name, as stored, names a place inside the folder.
    static bool isSafeEntryName(const std::string& name);
};
