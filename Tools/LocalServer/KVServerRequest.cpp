/*
 * Looks up headers, JSON and parts in a received request, reporting absence by value instead of
 * throwing.
 */
#include "LocalServer/KVServerRequest.h"

#include <algorithm>
#include <cctype>

bool KVServerCaseLess::operator()(const std::string& a, const std::string& b) const {
    // Taking unsigned char keeps tolower defined for bytes above 127.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) < std::tolower(y);
    });
}

std::string KVServerRequest::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? "" : it->second;
}

nlohmann::json KVServerRequest::json() const {
    // The false turns parse exceptions off, so callers check is_discarded().
    return nlohmann::json::parse(body, nullptr, false);
}

// The pointer is into `parts` and lasts until that vector changes.
const KVServerRequest::Part* KVServerRequest::part(const std::string& name) const {
    for (const auto& p : parts) {
        if (p.name == name) return &p;
    }
    return nullptr;
}
