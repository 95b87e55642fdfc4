// Builds a multipart/form-data body (RFC 7578) for an upload task: form
// fields and file parts in the order they are appended.
//
// A file part keeps the file's path and length, not its bytes: the body
// stream (bodyStream()) reads it from disk piece by piece while the body is
// sent, so a large file never sits in memory. The file is looked at when it
// is appended (one that cannot be read then is left out, and the other parts
// still go), and read again when the body is sent; a file that has gone or
// changed its length by then fails the upload instead of sending a body that
// no longer matches its Content-Length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
#include "Foundation/NSInputStream.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSMutableURLRequest.h"

class KVMultipartFormData {
public:
    // A random boundary ("Boundary+" and 16 hex digits).
    KVMultipartFormData();
    explicit KVMultipartFormData(std::string boundary);

    // Content-Disposition: form-data; name="<name>"; filename="<fileName>" and
    // the given Content-Type.
    void appendPartWithFileData(const NSData& data, const std::string& name, const std::string& fileName,
                                const std::string& mimeType);
    // A plain field: Content-Disposition: form-data; name="<name>".
    void appendPartWithFormData(const NSData& data, const std::string& name);
    // The file under its own name with the given type, read while the body
    // is sent; false (and error set, nothing appended) when it cannot be
    // opened now or is not a regular file.
    bool appendPartWithFileURL(const NSURL& fileURL, const std::string& name, const std::string& fileName,
                               const std::string& mimeType, NSErrorPtr* error = nullptr);
    // A part with headers of the caller's choice.
    void appendPartWithHeaders(const HTTPHeaderFields& headers, const NSData& body);

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=<boundary>".
    std::string contentType() const;
    // The body's length in bytes, closing delimiter included.
    int64_t contentLength() const;
    // A stream over the body of the parts appended so far (later appends do
    // not change it); it can copy itself (copyUnopened), so a session may
    // send it more than once.
    std::shared_ptr<NSInputStream> bodyStream() const;
    // The whole body in memory, files read now: for small bodies only. A file
    // part that can no longer be read is left out and reported in error.
    NSData body(NSErrorPtr* error = nullptr) const;
    // Sets the Content-Type of the request to contentType() (the body travels
    // with the upload task).
    void applyContentType(NSMutableURLRequest& request) const;
    // The body stream, its Content-Length and Content-Type on the request,
    // for an upload task of a streamed request.
    void applyBodyStream(NSMutableURLRequest& request) const;

    size_t partCount() const { return parts_.size(); }

private:
    struct Part {
        std::string head;                    // delimiter and header lines, up to the empty line
        std::shared_ptr<const NSData> body;  // the bytes, or nullptr for a file
        std::string filePath;
        int64_t fileLength = 0;
    };
    std::string boundary_;
    std::vector<Part> parts_;

    void append(const std::vector<std::pair<std::string, std::string>>& headers, Part part);
    std::string closing() const { return "--" + boundary_ + "--\r\n"; }
};
