// Errors of the URL loading system: domain, codes and user-info keys.
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Foundation/NSURL.h"

inline const std::string NSURLErrorDomain = "NSURLErrorDomain";

// User-info keys: NSURLErrorFailingURLErrorKey holds a std::shared_ptr<NSURL>,
// NSURLErrorFailingURLStringErrorKey a std::string.
inline const std::string NSURLErrorFailingURLErrorKey = "NSErrorFailingURLKey";
inline const std::string NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

enum : long {
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorHTTPTooManyRedirects = -1007,
    NSURLErrorResourceUnavailable = -1008,
    NSURLErrorNotConnectedToInternet = -1009,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorCannotDecodeContentData = -1016,
    NSURLErrorRequestBodyStreamExhausted = -1021,
    NSURLErrorFileDoesNotExist = -1100,
    NSURLErrorNoPermissionsToReadFile = -1102,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

// An error of NSURLErrorDomain with the platform's description of the code
// and the failing URL (when known) in its user info. `underlying`, when
// given, goes under NSUnderlyingErrorKey.
NSErrorPtr KVURLError(long code, const std::shared_ptr<NSURL>& failingURL, NSErrorPtr underlying = nullptr);
