/*
 * Serves scripted answers for cache tests out of JSON held in the server's shared state. setAnswer
 * writes an answer per name and method, answerFor records each request and picks a full answer or
 * a 304, and requests reads the record back. Changes go through updateState, so tests and worker
 * threads take turns under the server's lock. Call install before setAnswer, because it erases
 * what was stored, and again after the server's reset, which drops its routes.
 */
#include "LocalServer/KVHTTPCacheServer.h"

#include <strings.h>

#include <ctime>
#include <optional>

#include "LocalServer/KVServerHost.h"

namespace KVHTTPCache {
namespace {

constexpr const char* kStateKey = "httpcache";

// Each field becomes a two-element array, not an object member, so order and repeated names
// survive the round trip through fromJSON.
nlohmann::json toJSON(const std::vector<std::pair<std::string, std::string>>& fields) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [n, v] : fields) out.push_back({n, v});
    return out;
}

std::vector<std::pair<std::string, std::string>> fromJSON(const nlohmann::json& fields) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& f : fields) out.emplace_back(f[0].get<std::string>(), f[1].get<std::string>());
    return out;
}

// An IMF-fixdate (the form the cases send), seconds since 1970.
std::optional<long long> KVParseServerDate(const std::string& text) {
    // The whole text must match, so trailing characters give nullopt. timegm reads the fields as
    // UTC whatever the local zone: "Thu, 01 Jan 1970 00:01:00 GMT" gives 60.
    std::tm tm{};
    const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (!end || *end) return std::nullopt;
    return static_cast<long long>(timegm(&tm));
}

// If-None-Match: "*" or a list of entity tags, weak ones compared weakly.
bool etagMatches(const std::string& header, const std::string& etag) {
    // Trims blanks and drops the weak prefix but keeps the quotes, so W/"a" and "a" compare equal.
    auto strip = [](std::string t) {
        size_t b = t.find_first_not_of(" \t");
        size_t e = t.find_last_not_of(" \t");
        t = b == std::string::npos ? "" : t.substr(b, e - b + 1);
        if (t.starts_with("W/")) t.erase(0, 2);
        return t;
    };
    const std::string want = strip(etag);
    size_t pos = 0;
    // For the ten characters "a", W/"b" the passes start at 0 and 4. The last one sets pos to 11,
    // past the end, and the loop stops.
    while (pos <= header.size()) {
        size_t comma = header.find(',', pos);
        if (comma == std::string::npos) comma = header.size();
        const std::string tag = strip(header.substr(pos, comma - pos));
        if (tag == "*" || tag == want) return true;
        pos = comma + 1;
    }
    return false;
}

// The state of one case, made on first use.
nlohmann::json& caseState(nlohmann::json& all, const std::string& name) {
    // operator[] adds a null for a missing key, which the is_object tests then replace. The
    // returned reference points into all, so it must not be used after the updateState callback
    // ends.
    nlohmann::json& state = all[kStateKey];
    if (!state.is_object()) state = nlohmann::json::object();
    nlohmann::json& c = state[name];
    if (!c.is_object())
        c = {{"answers", nlohmann::json::object()}, {"seen", nlohmann::json::array()}, {"served", 0}};
    return c;
}

KVServerResponse answerFor(KVLocalServer& server, const KVServerRequest& request) {
    const std::string name = request.path.substr(std::string(kPrefix).size());
    nlohmann::json answer;
    int served = 0;
    bool notModified = false;
    // Recording, choosing and counting happen in one locked step, so concurrent requests get
    // different numbers. The answer is copied out and the response is built after the lock is
    // released.
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& c = caseState(all, name);
        nlohmann::json headers = nlohmann::json::array();
        for (const auto& [n, v] : request.headers) headers.push_back({n, v});
        c["seen"].push_back({{"method", request.method}, {"headers", headers}});
        // The method is the client's own: a HEAD arrives through the GET route but needs an answer
        // set for "HEAD".
        answer = c["answers"].value(request.method, nlohmann::json());
        if (answer.is_null()) return;
        const std::string inm = request.header("If-None-Match");
        const std::string ims = request.header("If-Modified-Since");
        // Once an ETag comparison applies, its result is final: a mismatch gives the full answer
        // even if the date would have matched.
        if (answer["etag"].is_string() && request.hasHeader("If-None-Match")) {
            notModified = etagMatches(inm, answer["etag"].get<std::string>());
        } else if (answer["lastModified"].is_string() && request.hasHeader("If-Modified-Since")) {
            auto since = KVParseServerDate(ims);
            auto modified = KVParseServerDate(answer["lastModified"].get<std::string>());
            // Equal dates count as unchanged. A date that does not parse on either side leads to
            // the full answer.
            notModified = since && modified && *modified <= *since;
        }
        // The count is shared by all methods of the name and skips 304s: full, 304, full gives
        // bodies ending in 1 and 2.
        if (!notModified) c["served"] = c["served"].get<int>() + 1;
        served = c["served"].get<int>();
    });
    if (answer.is_null()) return KVServerResponse::text("no such case", "text/plain", 404);
    KVServerResponse r;
    r.contentType = "text/plain";
    if (notModified) {
        r.status = 304;
        r.headers = fromJSON(answer["notModifiedHeaders"]);
        if (answer["etag"].is_string()) r.headers.emplace_back("ETag", answer["etag"].get<std::string>());
        return r;
    }
    r.status = answer["status"].get<int>();
    r.headers = fromJSON(answer["headers"]);
    if (answer["etag"].is_string()) r.headers.emplace_back("ETag", answer["etag"].get<std::string>());
    if (answer["lastModified"].is_string())
        r.headers.emplace_back("Last-Modified", answer["lastModified"].get<std::string>());
    r.body = answer["body"].is_string() ? answer["body"].get<std::string>() : name + " " + std::to_string(served);
    return r;
}

}  // namespace

std::string Seen::header(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    }
    return "";
}

// Tells an absent field from one sent with an empty value, which header cannot.
bool Seen::has(const std::string& name) const {
    for (const auto& [n, v] : headers) {
        if (strcasecmp(n.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

void install(KVLocalServer& server) {
    server.updateState([](nlohmann::json& all) { all.erase(kStateKey); });
    for (KVServerHost host : kKVServerHosts) {
        for (const char* method : {"GET", "HEAD", "POST", "PUT", "DELETE", "PATCH"}) {
            // The handler keeps a reference to the server that stores it, so it needs no ownership
            // of its own.
            server.route(host, method, std::string(kPrefix) + "*",
                         [&server](const KVServerRequest& request) { return answerFor(server, request); });
        }
    }
}

void setAnswer(KVLocalServer& server, const std::string& name, const std::string& method, const Answer& answer) {
    // Unset optionals are stored as null, which answerFor detects with is_string.
    nlohmann::json a = {
        {"status", answer.status},
        {"headers", toJSON(answer.headers)},
        {"body", answer.body ? nlohmann::json(*answer.body) : nlohmann::json(nullptr)},
        {"etag", answer.etag ? nlohmann::json(*answer.etag) : nlohmann::json(nullptr)},
        {"lastModified", answer.lastModified ? nlohmann::json(*answer.lastModified) : nlohmann::json(nullptr)},
        {"notModifiedHeaders", toJSON(answer.notModifiedHeaders)}};
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& c = caseState(all, name);
        // Only this method's answer is replaced; the requests seen and the count carry on.
        c["answers"][method] = a;
    });
}

std::vector<Seen> requests(const KVLocalServer& server, const std::string& name) {
    std::vector<Seen> out;
    // This is a copy, so it is read without the lock and later requests do not change it.
    nlohmann::json state = server.state(kStateKey);
    if (!state.is_object() || !state.contains(name)) return out;
    for (const auto& s : state[name]["seen"]) out.push_back({s["method"].get<std::string>(), fromJSON(s["headers"])});
    return out;
}

}  // namespace KVHTTPCache
