// Files. Failures answer false / nullopt and, when asked, an NSError in
// NSCocoaErrorDomain (NSFilePathErrorKey: the path; NSUnderlyingErrorKey: the
// NSPOSIXErrorDomain error with errno).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Runtime/Runtime.h"

inline const std::string NSFileTypeRegular = "NSFileTypeRegular";
inline const std::string NSFileTypeDirectory = "NSFileTypeDirectory";
inline const std::string NSFileTypeSymbolicLink = "NSFileTypeSymbolicLink";
inline const std::string NSFileTypeUnknown = "NSFileTypeUnknown";

struct NSFileAttributes {
    uint64_t fileSize = 0;
    double creationDate = 0;      // seconds since 1970 (birth time; the change time where unknown)
    double modificationDate = 0;  // seconds since 1970
    std::string fileType;         // NSFileType...
    unsigned posixPermissions = 0;
};

class NSFileManager : public NSObject {
    OBJC_CLASS(NSFileManager, NSObject)
public:
    static std::shared_ptr<NSFileManager> defaultManager();

    bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr) const;
    // With intermediate: creates missing parents, and an existing directory
    // is success. Without: the parent must exist and the path must not.
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories, NSErrorPtr* error = nullptr);
    // Removes a file, link or whole directory tree.
    bool removeItemAtPath(const std::string& path, NSErrorPtr* error = nullptr);
    // Both fail with NSFileWriteFileExistsError when dst exists.
    bool moveItemAtPath(const std::string& src, const std::string& dst, NSErrorPtr* error = nullptr);
    bool copyItemAtPath(const std::string& src, const std::string& dst, NSErrorPtr* error = nullptr);
    // Names (not paths) of the entries, sorted; empty with error set when the
    // folder cannot be read.
    std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path, NSErrorPtr* error = nullptr) const;
    std::optional<NSFileAttributes> attributesOfItemAtPath(const std::string& path, NSErrorPtr* error = nullptr) const;
    std::optional<NSData> contentsAtPath(const std::string& path) const;
    // Creates or replaces the file (atomically) with data.
    bool createFileAtPath(const std::string& path, const NSData& data);
};

// Writes to "<path>.<random>.tmp" in the same folder, fsyncs it, renames it
// over path and fsyncs the folder: readers see the old or the new content,
// never a part.
bool writeToFileAtomically(const std::string& path, const NSData& bytes, NSErrorPtr* error = nullptr);
bool writeToFileAtomically(const std::string& path, std::string_view bytes, NSErrorPtr* error = nullptr);
