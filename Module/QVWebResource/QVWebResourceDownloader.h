// Downloads offline-resource packages to files in the temporary folder,
// over one session whose completions run on the serial queue
// "com.qv.downloadqueue", one at a time.
//
// The file's name is the app's own ("WebResource_<ms since 1970>_<n>.zip"):
// nothing the server sends (a suggested file name) becomes part of a path.
// The session pins the app's certificates, as the app's requests do.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSError.h"
#include "Net/NSURLResponse.h"
#include "Net/NSURLSession.h"

inline const std::string kQVWebResourceDownloadQueueLabel = "com.qv.downloadqueue";
inline const std::string kQVWebResourceDownloadErrorDomain = "QVWebResourceDownloader";

class QVWebResourceDownloader {
public:
    static std::shared_ptr<QVWebResourceDownloader> sharedDownloader();

    // (response, downloaded file path, error). An HTTP status outside
    // 200-299, a transport failure or a file that could not be written is an
    // error (no file then).
    using Completion = std::function<void(const std::shared_ptr<NSURLResponse>& response,
                                          const std::optional<std::string>& filePath, const NSErrorPtr& error)>;
    // A plain GET of the URL; `complete` runs on the download queue.
    void downloadFileWithUrlStr(const std::string& urlString, Completion complete);

    // The temporary folder with the path component "WebResource".
    static std::string localTemporaryDownloadPath();
    const dispatch_queue_t& downloadQueue() const { return queue_; }

    QVWebResourceDownloader();

private:
    dispatch_queue_t queue_;
    std::shared_ptr<NSURLSession> session_;
};
