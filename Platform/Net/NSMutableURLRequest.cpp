/*
 * Edits single header fields of a request.
 */
#include "Net/NSMutableURLRequest.h"

void NSMutableURLRequest::setValue(const std::optional<std::string>& value, const std::string& field) {
    // Erased first because emplace would keep an existing entry, along with its old spelling of
    // the name.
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
