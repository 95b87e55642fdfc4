/*
 * Answers test requests with a range of cache headers, statuses and body shapes, and counts what
 * reaches the server so a test can tell a cached answer from a fresh one. Counters and settings
 * share one JSON object in the server's state, which the handlers, the setters and the count
 * readers all go through. install() erases that object, so it has to run before any setter whose
 * value should last. The held answer stands apart: it counts nothing, and its test and its route
 * meet in a shared Gate.
 */
#include "LocalServer/KVRequestCacheServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "LocalServer/KVServerSupport.h"

namespace KVRequestCache {
namespace {

constexpr const char* kStateKey = "lwcache";

// The result refers into `all`, so callers copy what they need before their updateState callback
// ends.
nlohmann::json& cacheState(nlohmann::json& all) {
    // operator[] inserts null for a missing key, so the first access after install() takes the
    // branch below and fills in the defaults.
    nlohmann::json& state = all[kStateKey];
    if (!state.is_object())
        state = {{"version", 1}, {"maxAge", 60}, {"requests", nlohmann::json::object()}, {"conditional", 0},
                 {"served", nlohmann::json::object()}};
    return state;
}

// Counts the request and answers the state as it then is.
nlohmann::json count(KVLocalServer& server, const KVServerRequest& request, bool conditional, bool full) {
    // Copied in the same callback as the increments, so the answer includes this request: the
    // first full answer of a path says served 1.
    nlohmann::json snapshot;
    server.updateState([&](nlohmann::json& all) {
        auto& state = cacheState(all);
        // A path not seen before starts from 0. The query is not part of the key, so the same path
        // with other parameters shares one count.
        state["requests"][request.path] = state["requests"].value(request.path, 0) + 1;
        if (conditional) state["conditional"] = state["conditional"].get<int>() + 1;
        if (full) state["served"][request.path] = state["served"].value(request.path, 0) + 1;
        snapshot = state;
    });
    return snapshot;
}

// The state must have come through cacheState(), as count()'s result does: operator[] on a const
// object does not insert a missing "version", and reading one is undefined.
KVServerResponse body(const KVServerRequest& request, const nlohmann::json& state, int status,
                      const std::string& cacheControl) {
    KVServerResponse response = KVServerResponse::json(
        {{"path", request.path}, {"query", request.query}, {"version", state["version"]},
         {"served", state["served"].value(request.path, 0)}},
        status);
    response.headers.emplace_back("Cache-Control", cacheControl);
    return response;
}

}  // namespace

void install(KVLocalServer& server) {
    server.updateState([](nlohmann::json& all) { all.erase(kStateKey); });

    server.route(KVServerHost::API, "GET", kItemPath, [&server](const KVServerRequest& request) {
        nlohmann::json state;
        // Read before counting, because whether this request counts as a full answer depends on
        // the current version.
        server.updateState([&](nlohmann::json& all) { state = cacheState(all); });
        // The quotes belong to the tag: version 3 gives "v3" with them, and the comparison below
        // is of the whole field, quotes included.
        const std::string etag = "\"v" + std::to_string(state["version"].get<int>()) + "\"";
        const std::string cacheControl = "max-age=" + std::to_string(state["maxAge"].get<int>());
        // Either field makes the request count as conditional, but If-Modified-Since alone never
        // leads to a 304 here.
        const bool conditional = request.hasHeader("If-None-Match") || request.hasHeader("If-Modified-Since");
        if (request.header("If-None-Match") == etag) {
            // Not a full answer, so "served" stays put: one full answer and then one 304 leave
            // requests at 2, served at 1 and conditional at 1.
            count(server, request, conditional, false);
            KVServerResponse notModified = KVServerResponse::text("", "");
            notModified.status = 304;
            notModified.headers.emplace_back("ETag", etag);
            // This setting is not among the defaults of cacheState(), so its absence has to read
            // as true.
            if (state.value("notModifiedLifetime", true))
                notModified.headers.emplace_back("Cache-Control", cacheControl);
            return notModified;
        }
        KVServerResponse response = body(request, count(server, request, conditional, true), 200, cacheControl);
        response.headers.emplace_back("ETag", etag);
        response.headers.emplace_back("Last-Modified", "Wed, 21 Oct 2026 07:28:00 GMT");
        return response;
    });
    for (KVServerHost host : {KVServerHost::API, KVServerHost::H5})
        server.route(host, "GET", kPrivatePath, [&server](const KVServerRequest& request) {
            // Both hosts count under the same path, so their requests add up. No answer of this
            // route counts as served, not even the authorized one.
            count(server, request, false, false);
            if (!request.hasHeader("Authorization")) {
                KVServerResponse challenge = KVServerResponse::json({{"error", "unauthorized"}}, 401);
                challenge.headers.emplace_back("WWW-Authenticate", "Basic realm=\"lw\"");
                return challenge;
            }
            return KVServerResponse::json({{"path", request.path}, {"authorization", request.header("Authorization")}});
        });
    server.route(KVServerHost::API, "GET", kRedirectPath, [&server](const KVServerRequest& request) {
        count(server, request, false, false);
        auto to = request.params.find("to");
        KVServerResponse response = KVServerResponse::text("");
        response.status = 302;
        // Without a "to" field the answer is still a 302, with no Location.
        if (to != request.params.end()) response.headers.emplace_back("Location", to->second);
        return response;
    });
    server.route(KVServerHost::API, "GET", kNoStorePath, [&server](const KVServerRequest& request) {
        // "served" rises with each request that gets here, so a client that sees the same number
        // twice was answered from a cache.
        return body(request, count(server, request, false, true), 200, "no-store");
    });
    server.route(KVServerHost::API, "GET", kConflictPath, [&server](const KVServerRequest& request) {
        return body(request, count(server, request, false, true), 200, "no-store, max-age=600");
    });
    server.route(KVServerHost::API, "GET", kPartialPath, [&server](const KVServerRequest& request) {
        return body(request, count(server, request, false, true), 203, "max-age=60");
    });
    server.route(KVServerHost::API, "POST", kEchoPath, [&server](const KVServerRequest& request) {
        count(server, request, false, true);
        return KVServerResponse::json({{"echo", request.body}});
    });
    // The upload is read part by part as it arrives: only each part's size
    // and running digest are kept, so a file of any size costs no memory.
    server.routeStreamingBody(KVServerHost::API, "POST", kUploadPath, [&server](const KVServerRequest& request,
                                                                                 const KVServerBodyReader& body) {
        // Counted before the body is looked at, so a refused upload counts too.
        count(server, request, false, true);
        const std::string type = request.header("Content-Type");
        // A prefix test, since the boundary parameter follows the type.
        if (type.rfind("multipart/form-data", 0) != 0) {
            // Reads the body to its end and drops it, so that the client can finish sending before
            // it gets the refusal.
            body.read([](const char*, size_t) { return true; });
            return KVServerResponse::json({{"error", "not a multipart/form-data body"}}, 400);
        }
        struct Received {
            KVServerRequest::Part part;
            uint64_t size = 0;
            PartDigest digest;
        };
        std::vector<Received> received;
        const bool whole = body.readParts(
            [&received](const KVServerRequest::Part& part) {
                // A new entry with size 0 and a fresh digest; the pieces that follow go to the
                // last entry until the next part starts.
                received.push_back({part, 0, {}});
                return true;
            },
            [&received](const char* data, size_t length) {
                // Bytes before any part have no entry to go to; false ends the reading and leads
                // to the 400 below.
                if (received.empty()) return false;
                received.back().size += length;
                received.back().digest.add(data, length);
                return true;
            });
        if (!whole) return KVServerResponse::json({{"error", "the multipart body is cut short or malformed"}}, 400);
        nlohmann::json parts = nlohmann::json::array();
        for (const auto& r : received)
            parts.push_back({{"name", r.part.name},
                             {"filename", r.part.filename},
                             {"contentType", r.part.contentType},
                             {"size", r.size},
                             {"digest", r.digest.hex()}});
        return KVServerResponse::json({{"contentType", type}, {"parts", parts}});
    });
    server.route(KVServerHost::API, "GET", std::string(kPagePrefix) + "*", [&server](const KVServerRequest& request) {
        count(server, request, false, true);
        const std::string number = request.path.substr(std::string(kPagePrefix).size());
        int page = 0, per = 3;
        try {
            // stoi throws on text that is not a number and on one beyond int, for the page and for
            // "per" alike; both end as 400.
            page = std::stoi(number);
            if (auto found = request.params.find("per"); found != request.params.end()) per = std::stoi(found->second);
        } catch (...) {
            return KVServerResponse::json({{"error", "bad page"}}, 400);
        }
        // Must come before the division below, which a zero would break.
        if (per < 1) return KVServerResponse::json({{"error", "bad page size"}}, 400);
        // Rounds up so that a partly filled last page counts: 7 items at 3 to a page give (7 + 2)
        // / 3 = 3 pages, and page 4 is a 404.
        const int pages = (kPageTotal + per - 1) / per;
        if (page < 1 || page > pages) return KVServerResponse::json({{"error", "no such page"}}, 404);
        nlohmann::json items = nlohmann::json::array();
        // Items number from 1: at 3 to a page, page 2 holds 4 to 6, and page 3 stops at 7 instead
        // of running on to 9.
        for (int i = (page - 1) * per + 1; i <= std::min(kPageTotal, page * per); ++i)
            items.push_back({{"path", "/item/" + std::to_string(i)}, {"version", i}});
        return KVServerResponse::json(
            {{"meta", {{"page", page}, {"per", per}, {"pages", pages}, {"total", kPageTotal}}}, {"items", items}});
    });
    server.route(KVServerHost::API, "GET", kStatsPath, [&server](const KVServerRequest&) {
        nlohmann::json state;
        // Goes through cacheState() so that both members exist even before the first request.
        // Reading the counts is not itself counted.
        server.updateState([&](nlohmann::json& all) { state = cacheState(all); });
        return KVServerResponse::json({{"requests", state["requests"]}, {"conditional", state["conditional"]}});
    });
}

// The hash carries over between calls, so the digest does not depend on how the bytes were cut
// into pieces.
void PartDigest::add(const char* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        // Without the cast, a byte above 127 could be sign-extended where char is signed and flip
        // the upper bits as well.
        hash_ ^= static_cast<unsigned char>(data[i]);
        hash_ *= 1099511628211ULL;
    }
}

std::string PartDigest::hex() const {
    // Sixteen digits and the terminator; the format pads with leading zeros, so the width is
    // fixed.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
}

// Gives a test the value to expect from the upload endpoint, through the same class.
std::string partDigest(const std::string& bytes) {
    PartDigest digest;
    digest.add(bytes.data(), bytes.size());
    return digest.hex();
}

// The next item request sees the new tag: after a change from 1 to 2, a client that sends "v1"
// gets a full answer.
void setVersion(KVLocalServer& server, int version) {
    server.updateState([&](nlohmann::json& all) { cacheState(all)["version"] = version; });
}

// Affects the item route alone, its 304 included; the other routes have fixed Cache-Control
// values.
void setMaxAge(KVLocalServer& server, int seconds) {
    server.updateState([&](nlohmann::json& all) { cacheState(all)["maxAge"] = seconds; });
}

void setNotModifiedLifetime(KVLocalServer& server, bool lifetime) {
    server.updateState([&](nlohmann::json& all) { cacheState(all)["notModifiedLifetime"] = lifetime; });
}

int requestCount(const KVLocalServer& server, const std::string& path) {
    // A const server cannot create the defaults, so before the first use there may be no object,
    // which counts as 0.
    const nlohmann::json state = server.state(kStateKey);
    return state.is_object() ? state["requests"].value(path, 0) : 0;
}

int conditionalCount(const KVLocalServer& server) {
    const nlohmann::json state = server.state(kStateKey);
    return state.is_object() ? state.value("conditional", 0) : 0;
}

HeldAnswer::HeldAnswer(KVLocalServer& server) : gate_(std::make_shared<Gate>()) {
    gate_->head.resize(64 * 1024);
    gate_->rest.resize(32 * 1024);
    // Lowercase here and uppercase in the rest, so the bytes show which piece they came from. The
    // step of 7 shares no factor with 26, so the rest also runs through the whole alphabet, in
    // another order: A, H, O, V, C.
    for (size_t i = 0; i < gate_->head.size(); ++i) gate_->head[i] = static_cast<char>('a' + i % 26);
    for (size_t i = 0; i < gate_->rest.size(); ++i) gate_->rest[i] = static_cast<char>('A' + (i * 7) % 26);
    // The closure holds its own share of the Gate, so a request still waiting stays valid after
    // the HeldAnswer is gone.
    server.route(KVServerHost::API, "GET", kHeldPath, [gate = gate_](const KVServerRequest&) {
        KVServerResponse r = KVServerResponse::text("", "application/octet-stream");
        // `part` starts at 0 for each request, while the Gate is common to them: once released,
        // later requests pass without a wait.
        r.chunks = [gate, part = 0](std::string& out) mutable {
            switch (part++) {
                case 0:
                    out += gate->head;
                    return true;
                case 1: {
                    // The wait gives up the lock, which lets release() in. A release that came
                    // earlier is seen at once, and after the time limit the rest goes out anyway.
                    std::unique_lock lock(gate->mutex);
                    // Bounded so that a test that never releases cannot
                    // hold a worker of the server for ever.
                    gate->released.wait_for(lock, std::chrono::seconds(30), [&] { return gate->open; });
                    out += gate->rest;
                    return true;
                }
                default:
                    // Asked for more only once the rest is written out.
                    gate->restWritten = true;
                    return false;
            }
        };
        return r;
    });
}

// Lets a waiting worker go at once instead of at the time limit.
HeldAnswer::~HeldAnswer() { release(); }

void HeldAnswer::release() {
    std::lock_guard lock(gate_->mutex);
    // Set under the mutex so a waiter cannot miss it between its check and its sleep. Nothing
    // closes the gate again, so repeated calls do no harm.
    gate_->open = true;
    gate_->released.notify_all();
}

}  // namespace KVRequestCache
