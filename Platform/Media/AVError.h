// The media stand-in's error domain and codes.
#pragma once

#include <string>

#include "Foundation/NSError.h"

inline const char* const AVFoundationErrorDomain = "AVFoundationErrorDomain";
inline constexpr long AVErrorUnknown = -11800;
inline constexpr long AVErrorFileAlreadyExists = -11823;
inline constexpr long AVErrorFileFormatNotRecognized = -11828;
inline constexpr long AVErrorDecodeFailed = -11821;
inline constexpr long AVErrorExportFailed = -11820;
inline constexpr long AVErrorOperationCancelled = -11879;
inline constexpr long AVErrorContentIsUnavailable = -11863;

// An error of the domain whose description is `reason`.
inline NSErrorPtr KVMediaError(long code, const std::string& reason) {
    UserInfo info;
    info[NSLocalizedDescriptionKey] = reason;
    return NSError::errorWithDomain(AVFoundationErrorDomain, code, info);
}
