// Builds a multipart/form-data body (RFC 7578) for an upload task: form
// fields and file parts in the order they are appended.
#pragma once

#include <string>
#include <vector>

#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSData.h"
#include "Foundation/NSError.h"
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
    // The file's bytes under its own name with the given type; false (and
    // error set, nothing appended) when it cannot be read.
    bool appendPartWithFileURL(const NSURL& fileURL, const std::string& name, const std::string& fileName,
                               const std::string& mimeType, NSErrorPtr* error = nullptr);
    // A part with headers of the caller's choice.
    void appendPartWithHeaders(const HTTPHeaderFields& headers, const NSData& body);

    const std::string& boundary() const { return boundary_; }
    // "multipart/form-data; boundary=<boundary>".
    std::string contentType() const;
    // The whole body, closing delimiter included.
    NSData body() const;
    // Sets the Content-Type of the request to contentType() (the body travels
    // with the upload task).
    void applyContentType(NSMutableURLRequest& request) const;

    size_t partCount() const { return parts_.size(); }

private:
    struct Part {
        std::vector<std::pair<std::string, std::string>> headers;
        NSData body;
    };
    std::string boundary_;
    std::vector<Part> parts_;
};
