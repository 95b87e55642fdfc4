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
    // Virtual: a made-up response may name its type without a header field.
    virtual const std::string& MIMEType() const { return mimeType_; }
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
