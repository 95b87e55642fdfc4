// Responses of the URL loading system.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Net/KVHTTPHeaders.h"
#include "Foundation/NSURL.h"
#include "Runtime/Runtime.h"

inline constexpr int64_t NSURLResponseUnknownLength = -1;

class NSURLResponse : public NSObject {
    OBJC_CLASS(NSURLResponse, NSObject)
public:
    NSURLResponse(std::shared_ptr<NSURL> url, std::string mimeType, int64_t expectedContentLength,
                  std::string textEncodingName);

    const std::shared_ptr<NSURL>& URL() const { return url_; }
    // Lower-case "type/subtype" of the Content-Type; "" when none was given.
    const std::string& MIMEType() const { return mimeType_; }
    // The charset parameter of the Content-Type; "" when none was given.
    const std::string& textEncodingName() const { return textEncodingName_; }
    // Content-Length, or NSURLResponseUnknownLength.
    int64_t expectedContentLength() const { return expectedContentLength_; }

private:
    std::shared_ptr<NSURL> url_;
    std::string mimeType_;
    int64_t expectedContentLength_;
    std::string textEncodingName_;
};

class NSHTTPURLResponse : public NSURLResponse {
    OBJC_CLASS(NSHTTPURLResponse, NSURLResponse)
public:
    using HeaderLines = std::vector<std::pair<std::string, std::string>>;

    // headerLines: the fields as received, in order, repeated names included.
    NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion, HeaderLines headerLines);
    // initWithURL:statusCode:HTTPVersion:headerFields:
    static std::shared_ptr<NSHTTPURLResponse> create(std::shared_ptr<NSURL> url, long statusCode,
                                                     std::string httpVersion, const HTTPHeaderFields& fields);

    long statusCode() const { return statusCode_; }
    const std::string& HTTPVersion() const { return httpVersion_; }
    // Every field once; repeated fields are joined with ", " as the platform
    // does. Lookups ignore case.
    const HTTPHeaderFields& allHeaderFields() const { return fields_; }
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    // The fields as received (Set-Cookie lines stay apart here).
    const HeaderLines& headerLines() const { return headerLines_; }
    // Every value of one field, in order.
    std::vector<std::string> valuesForHTTPHeaderField(const std::string& field) const;

private:
    long statusCode_;
    std::string httpVersion_;
    HeaderLines headerLines_;
    HTTPHeaderFields fields_;
};
