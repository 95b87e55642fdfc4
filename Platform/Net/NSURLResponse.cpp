/*
 * Registers the class and stores a response's values as given: callers must pass the MIME type
 * already in lower case.
 */
#include "Net/NSURLResponse.h"

OBJC_REGISTER(NSURLResponse);

NSURLResponse::NSURLResponse(std::shared_ptr<NSURL> url, std::string mimeType, int64_t expectedContentLength,
                             std::string textEncodingName)
    : url_(std::move(url)),
      mimeType_(std::move(mimeType)),
      expectedContentLength_(expectedContentLength),
      textEncodingName_(std::move(textEncodingName)) {}
