// Errors are values: a domain, a code and user info. "Nil or an error" is an
// NSErrorPtr (empty when there is no error); out-parameters are NSErrorPtr*.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

// Typed dictionary for user info of errors and notifications.
using UserInfo = std::map<std::string, std::any>;

inline const std::string NSCocoaErrorDomain = "NSCocoaErrorDomain";
inline const std::string NSPOSIXErrorDomain = "NSPOSIXErrorDomain";

// User-info keys. Values: NSLocalizedDescriptionKey, NSLocalizedFailureReasonErrorKey
// and NSFilePathErrorKey hold std::string; NSUnderlyingErrorKey an NSErrorPtr.
inline const std::string NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline const std::string NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline const std::string NSUnderlyingErrorKey = "NSUnderlyingError";
inline const std::string NSFilePathErrorKey = "NSFilePath";

// Codes of NSCocoaErrorDomain used by the file manager.
enum : long {
    NSFileNoSuchFileError = 4,
    NSFileReadUnknownError = 256,
    NSFileReadNoPermissionError = 257,
    NSFileReadCorruptFileError = 259,
    NSFileReadNoSuchFileError = 260,
    NSFileWriteUnknownError = 512,
    NSFileWriteNoPermissionError = 513,
    NSFileWriteFileExistsError = 516,
    NSFileWriteOutOfSpaceError = 640,
};

struct NSError;
using NSErrorPtr = std::shared_ptr<const NSError>;

struct NSError {
    std::string domain;
    long code = 0;
    UserInfo userInfo;

    // userInfo[NSLocalizedDescriptionKey] when it holds a string (std::string
    // or const char*), else "The operation couldn’t be completed. (<domain> error <code>.)".
    std::string localizedDescription() const;
    // The text a log line shows for the error:
    // Error Domain=<domain> Code=<code> "<localizedDescription>".
    std::string description() const;

    static NSErrorPtr errorWithDomain(std::string domain, long code, UserInfo userInfo = {});
};

// Stores an error into an optional out-parameter (nullptr is ignored).
inline void NSErrorSet(NSErrorPtr* out, NSErrorPtr error) {
    if (out) *out = std::move(error);
}
