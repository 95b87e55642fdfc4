// The endpoints of the URL cache's HTTP tests (any host): each test case is
// a name under /httpcache/ whose answers the test sets per method, and the
// server counts and keeps every request that reaches it.
//
//   <method> /httpcache/<name>   the Answer set for (name, method): its
//                                status and headers as given (none added
//                                but Date, unless the answer gives one), and
//                                its body, or "<name> <n>" where n counts the
//                                full answers of that name. When the answer
//                                has validators and the request's
//                                If-None-Match names its ETag (or "*"), or,
//                                without If-None-Match, its If-Modified-Since
//                                is not before its Last-Modified: 304 with
//                                notModifiedHeaders and no body.
//   unset (name, method)         404 "no such case".
//
// State lives under "httpcache".
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LocalServer/KVLocalServer.h"

namespace KVHTTPCache {

inline constexpr const char* kPrefix = "/httpcache/";

struct Answer {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> body;  // nullopt: "<name> <n>"
    // The validators the answer carries (also sent as ETag / Last-Modified).
    std::optional<std::string> etag;
    std::optional<std::string> lastModified;
    std::vector<std::pair<std::string, std::string>> notModifiedHeaders;
};

// What reached the server for a case: the method and the request's fields.
struct Seen {
    std::string method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string header(const std::string& name) const;  // "" when absent
    bool has(const std::string& name) const;
};

void install(KVLocalServer& server);
void setAnswer(KVLocalServer& server, const std::string& name, const std::string& method, const Answer& answer);
std::vector<Seen> requests(const KVLocalServer& server, const std::string& name);

}  // namespace KVHTTPCache
