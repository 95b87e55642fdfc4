#pragma once

#include <memory>
#include <mutex>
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
    // does. Lookups ignore case. Built on first use: most responses (a cached
    // answer read back, say) are only asked for a field or two, which are read
    // from the lines.
    const HTTPHeaderFields& allHeaderFields() const;
    std::optional<std::string> valueForHTTPHeaderField(const std::string& field) const;
    // The fields as received (Set-Cookie lines stay apart here).
    const HeaderLines& headerLines() const { return headerLines_; }
    // Every value of one field, in order.
    std::vector<std::string> valuesForHTTPHeaderField(const std::string& field) const;

private:
    // What the base class keeps of the Content-Type and Content-Length fields.
    struct ContentFacts {
        std::string mimeType;
        int64_t length;
        std::string charset;
    };
    static ContentFacts readContentFacts(const HeaderLines& lines);
    NSHTTPURLResponse(std::shared_ptr<NSURL> url, long statusCode, std::string httpVersion, HeaderLines&& headerLines,
                      ContentFacts&& facts);

    long statusCode_;
    std::string httpVersion_;
    HeaderLines headerLines_;
    mutable std::once_flag fieldsBuilt_;
    mutable HTTPHeaderFields fields_;
};
