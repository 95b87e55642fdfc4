#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/NSURL.h"
#include "Net/KVHTTPHeaders.h"
#include "Net/NSURLResponse.h"
#include "Runtime/Runtime.h"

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
    // Reads the joined fields once: the type, length and charset come from them.
    NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion, HeaderLines&& headerLines,
                      HTTPHeaderFields&& fields);

    long statusCode_;
    std::string httpVersion_;
    HeaderLines headerLines_;
    HTTPHeaderFields fields_;
};
