/*
 * Copies out a header value; a field that is absent gives nullopt.
 */
#include "Net/NSURLRequest.h"

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(const std::string& field) const {
    if (auto it = headers_.find(field); it != headers_.end()) return it->second;
    return std::nullopt;
}
