// File digests and the copy of a shipped file into the app's sandbox.
//
// The copy replaces the destination only once the source has been read
// whole: the new content goes to a temporary file beside the destination,
// which is renamed over it, so a failed copy leaves the old destination in
// place and a crash never leaves half a file. A source that is missing, not
// a regular file (a folder, a link cycle) or the destination itself is
// refused, and so is a destination that is a folder; a destination that is
// a symbolic link is replaced by the file, the link's target is untouched.
// Failures are logged (info flag) and answer false.
#pragma once

#include <optional>
#include <string>

class JQFileHelper {
public:
    // Lower-case hex MD5 of the file's bytes; nullopt when it cannot be
    // opened for reading.
    static std::optional<std::string> md5ForFilepath(const std::string& path);
    // false unless both are non-empty and the file's digest equals the given
    // one, ignoring case.
    static bool md5IsEqualFor(const std::string& path, const std::string& givenMD5);
    static bool copyFileInBundle(const std::string& sourcePath, const std::string& destinationPath);
};
