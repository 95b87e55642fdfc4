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
inline constexpr long AVErrorSessionNotRunning = -11803;
inline constexpr long AVErrorMaximumDurationReached = -11810;
inline constexpr long AVErrorSessionWasInterrupted = -11818;
inline constexpr long AVErrorDeviceLockedForConfigurationByAnotherProcess = -11817;
inline constexpr long AVErrorApplicationIsNotAuthorizedToUseDevice = -11852;
inline constexpr long AVErrorDeviceNotConnected = -11814;
// Set (true) in the user info of a recording error after which the movie file
// is complete all the same (the maximum duration reached, the session stopped).
inline const char* const AVErrorRecordingSuccessfullyFinishedKey = "AVErrorRecordingSuccessfullyFinishedKey";

// An error of the domain whose description is `reason`.
inline NSErrorPtr KVMediaError(long code, const std::string& reason) {
    UserInfo info;
    info[NSLocalizedDescriptionKey] = reason;
    return NSError::errorWithDomain(AVFoundationErrorDomain, code, info);
}
