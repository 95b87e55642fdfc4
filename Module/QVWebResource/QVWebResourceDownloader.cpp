/*
 * Fetches a package into memory over one shared session and writes it to a freshly named temporary
 * file, whose path goes to the caller's completion. The session's delegate queue wraps the same
 * serial queue that reports a rejected URL, so all outcomes arrive there one after another. A
 * completion gets either a path or an error, and from then on the file is the caller's to delete.
 */
#include "QVWebResource/QVWebResourceDownloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "Dispatch/KVClock.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSPathUtilities.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSMutableURLRequest.h"
#include "Net/NSOperationQueue.h"
#include "Net/NSURLSessionConfiguration.h"
#include "QVNetworking/QVBaseRequest.h"

namespace {

NSErrorPtr downloadError(long code, const std::string& description) {
    return NSError::errorWithDomain(kQVWebResourceDownloadErrorDomain, code, {{NSLocalizedDescriptionKey, description}});
}

// Writes the package to a new file of our own; a failed or short write
// (a full disk) removes what was written.
std::optional<std::string> writePackage(const NSData& data, NSErrorPtr& error) {
    // Two packages written within the same millisecond would otherwise get the same name. The
    // counter is shared by the whole process and atomic, so the names differ whichever thread
    // writes.
    static std::atomic<unsigned long> sequence{0};
    const long long ms = static_cast<long long>(KVClock::wallNow() * 1000);
    const std::string path = QVWebResourceDownloader::localTemporaryDownloadPath() + "_" + std::to_string(ms) + "_" +
                             std::to_string(++sequence) + ".zip";
    // The parent folder has to exist before the open below, which creates the file but no folders.
    kvCreatePrivateDirectories(NSStringByDeletingLastPathComponent(path));
    // O_EXCL makes the open fail if the name already exists, and O_NOFOLLOW refuses a symbolic
    // link as the last component, so an existing file is never overwritten.
    const int fd = kvOpenPrivateFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) {
        error = NSError::errorWithDomain(NSPOSIXErrorDomain, errno,
                                         {{NSLocalizedDescriptionKey, std::string("cannot create the package file: ") +
                                                                          std::strerror(errno)}});
        return std::nullopt;
    }
    const char* p = reinterpret_cast<const char*>(data.data());
    size_t left = data.size();
    int failure = 0;
    while (left > 0) {
        // One write may take fewer bytes than asked. With 10 bytes left and 4 taken, p moves on by
        // 4 and left becomes 6, and the loop goes round again. A call interrupted by a signal has
        // written nothing and is repeated.
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            failure = errno;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Some file systems report a write error only on close, so its result counts too. An earlier
    // write error is kept, as it is the first cause.
    if (::close(fd) != 0 && !failure) failure = errno;
    if (failure) {
        ::unlink(path.c_str());
        error = NSError::errorWithDomain(NSPOSIXErrorDomain, failure,
                                         {{NSLocalizedDescriptionKey, std::string("cannot write the package file: ") +
                                                                          std::strerror(failure)}});
        return std::nullopt;
    }
    return path;
}

}  // namespace

std::shared_ptr<QVWebResourceDownloader> QVWebResourceDownloader::sharedDownloader() {
    static const std::shared_ptr<QVWebResourceDownloader> downloader = std::make_shared<QVWebResourceDownloader>();
    return downloader;
}

QVWebResourceDownloader::QVWebResourceDownloader() : queue_(dispatch_queue_create(kQVWebResourceDownloadQueueLabel)) {
    auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
    // Packages are installed once; keeping them in the URL cache as well
    // would only double what they take on disk.
    configuration->setURLCache(nullptr);
    // Without a security policy the configuration keeps its own certificate setting.
    if (auto policy = QVBaseRequest::securityPolicy()) configuration->setPinnedCertificates(policy->pinnedCertificates);
    // The operation queue is built on queue_, which is what puts the session's completions on the
    // download queue.
    session_ = NSURLSession::sessionWithConfiguration(configuration, nullptr,
                                                      std::make_shared<NSOperationQueue>(queue_, kQVWebResourceDownloadQueueLabel));
}

std::string QVWebResourceDownloader::localTemporaryDownloadPath() {
    return NSStringByAppendingPathComponent(NSTemporaryDirectory(), "WebResource");
}

void QVWebResourceDownloader::downloadFileWithUrlStr(const std::string& urlString, Completion complete) {
    auto url = NSURL::URLWithString(urlString);
    std::string scheme = url ? url->scheme() : "";
    // Schemes are case-insensitive, so "HTTPS" has to pass the comparison below. A string that
    // gives no URL has an empty scheme and is refused there.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https") {
        // The error is dispatched rather than reported directly, so a completion never runs inside
        // the call that started the download, and runs on the same queue as for a real transfer.
        dispatch_async(queue_, [complete, urlString] {
            if (complete) complete(nullptr, std::nullopt, downloadError(NSURLErrorBadURL, "bad package URL: " + urlString));
        });
        return;
    }
    auto request = NSMutableURLRequest::requestWithURL(url);
    // A manifest can name a new package under an unchanged URL, so a locally cached answer must
    // not be used.
    request.setCachePolicy(NSURLRequestReloadIgnoringLocalCacheData);
    auto task = session_->dataTaskWithRequest(
        request, [complete](const std::optional<NSData>& data, const std::shared_ptr<NSURLResponse>& response,
                            const NSErrorPtr& error) {
            if (!complete) return;
            if (error) {
                complete(response, std::nullopt, error);
                return;
            }
            auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
            // A response that is not HTTP counts as status 0 and so fails the range check. For an
            // HTTP failure such as 404 the status also becomes the error's code.
            const long status = http ? http->statusCode() : 0;
            if (status < 200 || status > 299) {
                complete(response, std::nullopt,
                         downloadError(status, "HTTP status " + std::to_string(status)));
                return;
            }
            NSErrorPtr writeError;
            // A missing body is treated as an empty one and gives a file of zero bytes. Whether
            // the content is acceptable is left to the caller.
            auto path = writePackage(data.value_or(NSData{}), writeError);
            complete(response, path, writeError);
        });
    task->resume();
}
