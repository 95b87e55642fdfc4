#include "Net/NSURLRequest.h"

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(const std::string& field) const {
    if (auto it = headers_.find(field); it != headers_.end()) return it->second;
    return std::nullopt;
}

void NSMutableURLRequest::setValue(const std::optional<std::string>& value, const std::string& field) {
    headers_.erase(field);
    if (value) headers_.emplace(field, *value);
}

void NSMutableURLRequest::addValue(const std::string& value, const std::string& field) {
    auto it = headers_.find(field);
    if (it == headers_.end()) {
        headers_.emplace(field, value);
    } else {
        it->second += "," + value;
    }
}
