// The modes of what the app writes: every file it writes is readable by its
// own user only (0600) and every folder it makes is closed to others (0700).
// Modes are set explicitly after creation, so the process umask neither
// widens nor narrows them, and a file written again by these calls loses any
// wider mode an older version left on it. Every writer of the platform goes
// through these (or through writeToFileAtomically, which uses them).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <system_error>

inline constexpr mode_t kKVPrivateFileMode = 0600;
inline constexpr mode_t kKVPrivateFolderMode = 0700;

// Creates path and its missing parents, each new folder 0700; folders that
// already exist keep their mode. True when path is a folder afterwards.
bool kvCreatePrivateDirectories(const std::string& path, std::error_code* error = nullptr);

// Opens (creating when flags hold O_CREAT) a file and makes its mode 0600;
// -1 with errno on failure. O_CLOEXEC is always added.
int kvOpenPrivateFile(const std::string& path, int flags);

// Creates an empty file when there is none, and makes the file 0600. For
// files another library opens itself (a database: its journal files follow
// the main file's mode).
bool kvPreparePrivateFile(const std::string& path);

// Appends bytes to a file (made, with its folder, when missing).
bool kvAppendToPrivateFile(const std::string& path, std::string_view bytes);

// Writes a whole file through a temporary file and a rename, without fsync:
// for data that may be lost in a crash (caches). The result is 0600.
bool kvWritePrivateFileQuickly(const std::string& path, std::string_view bytes);

// Sets 0700 on the folders and 0600 on the files of a tree (the tree's root
// included), not following links: for trees copied or left by older versions.
void kvMakeTreePrivate(const std::string& path);
