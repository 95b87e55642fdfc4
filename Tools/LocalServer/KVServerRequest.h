// One request as the local server received it.
#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LocalServer/KVServerHost.h"

// Header names compare without regard to case.
struct KVServerCaseLess {
    bool operator()(const std::string& a, const std::string& b) const;
};
using KVServerHeaders = std::multimap<std::string, std::string, KVServerCaseLess>;

struct KVServerRequest {
    struct Part {
        std::string name, filename, contentType, content;
    };

    KVServerHost host = KVServerHost::API;
    bool https = false;
    std::string method;
    std::string path;                                // percent-decoded
    std::string query;                               // as sent, without "?"
    std::multimap<std::string, std::string> params;  // decoded query fields, and form-encoded body fields
    KVServerHeaders headers;
    std::string body;
    std::vector<Part> parts;  // multipart/form-data parts, by name

    // The first value of a header; "" when absent.
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const { return headers.count(name) > 0; }
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::json json() const;
    const Part* part(const std::string& name) const;
};

// The body of a request whose route reads it as it arrives
// (KVLocalServer::routeStreamingBody): nothing of it is kept by the server.
// Each reading call consumes the body; call one of them once.
struct KVServerBodyReader {
    using Data = std::function<bool(const char* data, size_t length)>;
    // A part's name, filename and content type (content empty).
    using PartStart = std::function<bool(const KVServerRequest::Part& part)>;

    // A multipart/form-data body: each part's start, then its bytes in
    // pieces. False when the body is not multipart, is cut short or
    // malformed, or a callback answered false.
    std::function<bool(const PartStart& start, const Data& data)> readParts;
    // Any body, as it arrives.
    std::function<bool(const Data& data)> read;
};
