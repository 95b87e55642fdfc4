// Sandbox directories and the do-not-back-up mark.
//
// The mark stands for the platform's "excluded from backup" resource value:
// it is kept as an extended attribute of the item, so it travels with the
// item and is gone with it. Systems of version 5.0.1 read the older
// one-byte "MobileBackup" attribute instead, which is then written.
#pragma once

#include <string>
#include <vector>

#include "Foundation/NSError.h"
#include "Foundation/NSFileManager.h"

// The user domain's Applications, Documents, Library and Caches folders.
std::string NSFileManager_appPath();
std::string NSFileManager_docPath();
std::string NSFileManager_libPath();
std::string NSFileManager_libCachePath();
// The platform's temporary folder.
std::string NSFileManager_tmpPath();
// Library/Application Support, made sure to exist as a folder excluded from
// backup (a file in its place is removed). Computed once per process.
std::string NSFileManager_appSupportPath();

// Full paths of the regular files directly inside the folder, in listing
// order; empty (and the listing error) when it cannot be read.
std::vector<std::string> NSFileManager_allFilesOfDirectoryAtPath(const std::string& directory,
                                                                 NSErrorPtr* error = nullptr);

// Marks an existing item as excluded from device backups. False when the
// item does not exist or marking fails (then logged).
bool NSFileManager_addSkipBackupAttributeToItemAtPath(const std::string& path);

// Creates the folder as the platform call does; a folder that was created
// while backup2iCloud is false is marked excluded from backup. Answers the
// creation result.
bool createDirectoryAtPath(NSFileManager& manager, const std::string& path, bool withIntermediateDirectories,
                           NSErrorPtr* error, bool backup2iCloud);

// The resource value itself: sets or clears the mark of an existing item.
// Fails with NSFileNoSuchFileError when the item is missing, otherwise with
// NSFileWriteUnknownError (underlying: the POSIX error).
bool KVSetItemExcludedFromBackup(const std::string& path, bool excluded, NSErrorPtr* error = nullptr);
bool KVIsItemExcludedFromBackup(const std::string& path);
