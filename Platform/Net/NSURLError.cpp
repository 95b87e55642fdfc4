/*
 * Builds the errors that the URL loading code hands to its callers. KVURLError takes a code, the
 * URL that failed and an optional cause, has describe turn the code into a sentence, and packs
 * these into the user info of an NSError. Nothing is kept between calls, so errors can be made
 * from different threads at once.
 */
#include "Net/NSURLError.h"

namespace {

// Takes a plain long, so codes outside the enum are accepted too. A code added to the enum needs
// its own case here, or its errors read "unknown error".
std::string describe(long code, const std::shared_ptr<NSURL>& url) {
    switch (code) {
        case NSURLErrorCancelled:
            return "cancelled";
        case NSURLErrorBadURL:
            return "bad URL";
        case NSURLErrorTimedOut:
            return "The request timed out.";
        case NSURLErrorUnsupportedURL:
            return "unsupported URL";
        case NSURLErrorCannotFindHost:
            return "A server with the specified hostname could not be found.";
        case NSURLErrorCannotConnectToHost:
            return "Could not connect to the server.";
        case NSURLErrorNetworkConnectionLost:
            return "The network connection was lost.";
        case NSURLErrorHTTPTooManyRedirects:
            return "too many HTTP redirects";
        case NSURLErrorResourceUnavailable:
            return "resource unavailable";
        case NSURLErrorNotConnectedToInternet:
            return "The Internet connection appears to be offline.";
        case NSURLErrorBadServerResponse:
            return "bad server response";
        case NSURLErrorCannotDecodeContentData:
            return "cannot decode content data";
        case NSURLErrorRequestBodyStreamExhausted:
            return "request body stream exhausted";
        case NSURLErrorFileDoesNotExist:
            return "The requested file does not exist.";
        case NSURLErrorNoPermissionsToReadFile:
            return "The file could not be read because you do not have permission to access it.";
        case NSURLErrorDataLengthExceedsMaximum:
            return "resource exceeds maximum size";
        case NSURLErrorSecureConnectionFailed:
            return "An SSL error has occurred and a secure connection to the server cannot be made.";
        // The one text that depends on the URL: host example.com is put between curly quotes,
        // while a null url leaves the quotes empty instead of being dereferenced.
        case NSURLErrorServerCertificateUntrusted:
            return "The certificate for this server is invalid. You might be connecting to a server that is pretending "
                   "to be \u201c" +
                   (url ? url->host() : std::string()) +
                   "\u201d which could put your confidential information at risk.";
        // NSURLErrorUnknown (-1) has no case of its own and ends here.
        default:
            return "unknown error";
    }
}

}  // namespace

NSErrorPtr KVURLError(long code, const std::shared_ptr<NSURL>& failingURL, NSErrorPtr underlying) {
    UserInfo info{{NSLocalizedDescriptionKey, describe(code, failingURL)}};
    // With no URL both keys are left out rather than stored empty, so readers must be ready to
    // find neither.
    if (failingURL) {
        info[NSURLErrorFailingURLErrorKey] = failingURL;
        info[NSURLErrorFailingURLStringErrorKey] = failingURL->absoluteString();
    }
    if (underlying) info[NSUnderlyingErrorKey] = std::move(underlying);
    // The code goes in unchanged even when describe did not know it, so callers can still compare
    // it.
    return NSError::errorWithDomain(NSURLErrorDomain, code, std::move(info));
}
