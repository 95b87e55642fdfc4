#include "Net/KVMultipartFormData.h"

#include <cstdio>
#include <random>

#include "Foundation/NSFileManager.h"
#include "Net/NSURLError.h"

namespace {

std::string randomBoundary() {
    std::random_device device;
    std::uniform_int_distribution<uint32_t> dist;
    char buf[40];
    std::snprintf(buf, sizeof buf, "Boundary+%08X%08X", dist(device), dist(device));
    return buf;
}

// Names and file names go inside a quoted string: quotes and line breaks are
// percent-encoded (as browsers do), so a name cannot end the header early.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '"':
                out += "%22";
                break;
            case '\r':
                out += "%0D";
                break;
            case '\n':
                out += "%0A";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

std::string headerSafe(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n') out += c;
    }
    return out;
}

}  // namespace

KVMultipartFormData::KVMultipartFormData() : boundary_(randomBoundary()) {}

KVMultipartFormData::KVMultipartFormData(std::string boundary) : boundary_(std::move(boundary)) {}

void KVMultipartFormData::appendPartWithFileData(const NSData& data, const std::string& name,
                                                 const std::string& fileName, const std::string& mimeType) {
    parts_.push_back({{{"Content-Disposition", "form-data; name=" + quoted(name) + "; filename=" + quoted(fileName)},
                       {"Content-Type", headerSafe(mimeType)}},
                      data});
}

void KVMultipartFormData::appendPartWithFormData(const NSData& data, const std::string& name) {
    parts_.push_back({{{"Content-Disposition", "form-data; name=" + quoted(name)}}, data});
}

bool KVMultipartFormData::appendPartWithFileURL(const NSURL& fileURL, const std::string& name,
                                                const std::string& fileName, const std::string& mimeType,
                                                NSErrorPtr* error) {
    auto contents =
        fileURL.isFileURL() ? NSFileManager::defaultManager()->contentsAtPath(fileURL.path()) : std::nullopt;
    if (!contents) {
        NSErrorSet(error, NSError::errorWithDomain(NSCocoaErrorDomain, NSFileReadNoSuchFileError,
                                                   {{NSFilePathErrorKey, fileURL.path()}}));
        return false;
    }
    appendPartWithFileData(*contents, name, fileName, mimeType);
    return true;
}

void KVMultipartFormData::appendPartWithHeaders(const HTTPHeaderFields& headers, const NSData& body) {
    Part part;
    for (const auto& [name, value] : headers) part.headers.emplace_back(headerSafe(name), headerSafe(value));
    part.body = body;
    parts_.push_back(std::move(part));
}

std::string KVMultipartFormData::contentType() const {
    return "multipart/form-data; boundary=" + boundary_;
}

NSData KVMultipartFormData::body() const {
    NSData out;
    auto append = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
    for (const auto& part : parts_) {
        append("--" + boundary_ + "\r\n");
        for (const auto& [name, value] : part.headers) append(name + ": " + value + "\r\n");
        append("\r\n");
        out.insert(out.end(), part.body.begin(), part.body.end());
        append("\r\n");
    }
    append("--" + boundary_ + "--\r\n");
    return out;
}

void KVMultipartFormData::applyContentType(NSMutableURLRequest& request) const {
    request.setValue(contentType(), "Content-Type");
}
