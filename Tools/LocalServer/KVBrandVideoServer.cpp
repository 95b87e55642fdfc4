/*
 * Serves movie files from one folder on the CDN host, whole or by byte range, and keeps like
 * counts for articles on the API host. Both routes and the steering functions work on one object
 * in the server's state, which holds request counts, cut-offs, lies and likes. A video request is
 * counted and picks up its steering first; then the file is read, the range is parsed, and a lie,
 * a cut-off or the plain answer follows, in that order of precedence. Steering therefore takes
 * effect from the next request for that name.
 */
#include "LocalServer/KVBrandVideoServer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "LocalServer/KVServerSupport.h"

namespace KVBrandVideos {

namespace {

namespace fs = std::filesystem;

const std::string kVideoStateKey = "videos";
const std::string kVideoPrefix = "/video/";

bool isPlainVideoName(const std::string& name) {
    // The explicit length 3 keeps the NUL in the set of refused characters; without it the literal
    // would end before it. Refusing a leading dot also rules out "." and "..".
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// One "bytes=a-b" range of a file of `size` bytes, as [first, last]; nullopt
// when the header asks for none we can answer alone (several ranges are
// answered whole, as the standard allows).
struct ByteRange {
    size_t first = 0, last = 0;
    // False leads to a 416, and first and last then mean nothing. A nullopt instead of a range
    // leads to the whole file.
    bool satisfiable = true;
};
std::optional<ByteRange> parseVideoRange(const std::string& header, size_t size) {
    if (header.rfind("bytes=", 0) != 0) return std::nullopt;
    const std::string spec = header.substr(6);
    if (spec.find(',') != std::string::npos) return std::nullopt;
    const size_t dash = spec.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string a = spec.substr(0, dash), b = spec.substr(dash + 1);
    const auto number = [](const std::string& text, size_t* out) {
        // At most 18 digits always fit in 64 bits, so stoull cannot throw for overflow. A longer
        // number makes the header count as unusable.
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        *out = static_cast<size_t>(std::stoull(text));
        return true;
    };
    ByteRange range;
    if (a.empty()) {  // the last n bytes
        size_t n = 0;
        if (!number(b, &n)) return std::nullopt;
        // "bytes=-0" and any suffix of an empty file select nothing; this also keeps size - 1 from
        // wrapping around.
        if (n == 0 || size == 0) return ByteRange{0, 0, false};
        // Asking for more than there is gives the whole file: "bytes=-500" of 200 bytes becomes 0
        // to 199.
        range.first = size - std::min(n, size);
        range.last = size - 1;
        return range;
    }
    if (!number(a, &range.first)) return std::nullopt;
    // An empty file ends here for every start, so the subtraction below is made only with size
    // above 0.
    if (range.first >= size) return ByteRange{0, 0, false};
    range.last = size - 1;
    if (!b.empty()) {
        size_t last = 0;
        // A reversed range such as "bytes=5-2" is invalid rather than unsatisfiable, so it is
        // ignored and not answered 416.
        if (!number(b, &last) || last < range.first) return std::nullopt;
        // An end past the file is clamped: "bytes=100-999" of 200 bytes becomes 100 to 199.
        range.last = std::min(last, size - 1);
    }
    return range;
}

KVServerResponse serveVideo(KVLocalServer& server, const fs::path& folder, const KVServerRequest& request) {
    // The min keeps substr from throwing on a path shorter than the prefix; the name is then empty
    // and refused.
    const std::string name = request.path.substr(std::min(request.path.size(), kVideoPrefix.size()));
    if (!isPlainVideoName(name)) return KVServerResponse::text("no such video", "text/plain", 404);
    size_t dropAfter = 0;
    std::optional<Lie> lie;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = all[kVideoStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        nlohmann::json& requests = state["requests"];
        if (!requests.is_object()) requests = nlohmann::json::object();
        // Counted before the file is looked up, so a well-formed name without a file counts too,
        // while a refused name does not.
        requests[name] = requests.value(name, 0) + 1;
        if (state.contains("drops") && state["drops"].contains(name)) dropAfter = state["drops"][name];
        if (state.contains("lies") && state["lies"].contains(name)) {
            nlohmann::json& entry = state["lies"][name];
            // The copy's times stays -1 because the countdown is kept in the state entry, not in
            // this copy.
            lie = Lie{entry.value("claimedTotal", int64_t{-1}), entry.value("extraBytes", size_t{0}), -1,
                      entry.value("shift", size_t{0})};
            // With times 2 the first answer stores 1 and the second erases the entry, so the third
            // is honest. A negative value matches neither branch and lasts until setLie lifts it.
            const int left = entry.value("times", -1);
            if (left == 1)
                state["lies"].erase(name);
            else if (left > 0)
                entry["times"] = left - 1;
        }
    });
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(folder / name, ec);
    const fs::path root = fs::weakly_canonical(folder, ec);
    // Links are resolved before the comparison, so a name linking to a file outside the folder
    // answers 404, as do directories and absent files.
    if (ec || real.parent_path() != root || !fs::is_regular_file(real, ec))
        return KVServerResponse::text("no such video", "text/plain", 404);
    std::ifstream in(real, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    std::string bytes = buffer.str();

    const std::string rangeHeader = request.header("Range");
    // A liar reads the range against the length it claims.
    const size_t rangedSize = lie && lie->claimedTotal >= 0 ? static_cast<size_t>(lie->claimedTotal) : bytes.size();
    // No header and a header that can't be answered alone both end as nullopt, which means the
    // whole file.
    const auto range = rangeHeader.empty() ? std::nullopt : parseVideoRange(rangeHeader, rangedSize);
    if (range && !range->satisfiable) {
        KVServerResponse refused = KVServerResponse::text("", "video/mp4", 416);
        refused.headers.emplace_back("Content-Range", "bytes */" + std::to_string(bytes.size()));
        return refused;
    }
    KVServerResponse response;
    response.contentType = "video/mp4";
    response.headers.emplace_back("Accept-Ranges", "bytes");
    if (lie) {
        // The asked Content-Range over a body that may start with bytes
        // that are not the part (so it is longer than the range), and may
        // claim another whole length.
        const size_t from = range ? range->first : 0;
        const size_t last = range ? range->last : rangedSize - 1;
        response.status = 206;
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(last) +
                                                           "/" + std::to_string(rangedSize));
        std::string part;
        if (lie->shift > 0) {
            // For a file of 1000 bytes, "bytes=900-949" and shift 80, length is 50 and start 980:
            // 20 real bytes go out, then 30 of 'x'. Capping start at the file's size keeps substr
            // from throwing.
            const size_t length = last - from + 1;
            const size_t start = std::min(bytes.size(), from + lie->shift);
            part = bytes.substr(start, length);
            part.resize(length, 'x');
        } else if (from < bytes.size()) {
            // With 1000 bytes, a claimed total of 5000 and "bytes=900-", the header says
            // 900-4999/5000 but only 100 bytes follow.
            part = bytes.substr(from, last - from + 1);  // what the file has of the claimed part
        }
        // Sent through chunks rather than body, which would be cut to the asked range. The shared
        // pointer lets the callback empty the string although its captures are const.
        auto rest = std::make_shared<std::string>(std::string(lie->extraBytes, 'x') + part);
        response.chunks = [rest](std::string& out) {
            out = std::move(*rest);
            rest->clear();
            return false;
        };
        return response;
    }
    if (dropAfter > 0) {
        // The part asked for, announced whole, cut after `dropAfter` bytes.
        const size_t from = range ? range->first : 0;
        const size_t last = range ? range->last : bytes.size() - 1;
        response.status = 206;
        response.headers.emplace_back("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(last) +
                                                           "/" + std::to_string(bytes.size()));
        // The limit counts from the start of the asked part, not of the file; a part no longer
        // than the limit goes out complete.
        auto rest = std::make_shared<std::string>(bytes.substr(from, std::min(dropAfter, last - from + 1)));
        response.chunks = [rest](std::string& out) {
            out = std::move(*rest);
            rest->clear();
            return false;
        };
        return response;
    }
    // The server library cuts the requested part out of the whole body and
    // writes its Content-Range; a 206 tells it the part is what is sent.
    response.status = range ? 206 : 200;
    response.body = std::move(bytes);
    return response;
}

KVServerResponse praise(KVLocalServer& server, const KVServerRequest& request) {
    const nlohmann::json body = request.json();
    const std::string article = body.is_object() && body.contains("articleId") && body["articleId"].is_string()
                                    ? body["articleId"].get<std::string>()
                                    : "";
    if (article.empty()) return KVServerResponse::envelope(nullptr, 4010, "articleId is required");
    const bool like = body.value("status", 0) != 0;
    nlohmann::json answer;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& articles = all[kVideoStateKey]["praise"];
        if (!articles.is_object()) articles = nlohmann::json::object();
        nlohmann::json& entry = articles[article];
        if (!entry.is_object()) entry = {{"count", 0}, {"liked", false}};
        const bool was = entry.value("liked", false);
        int64_t count = entry.value("count", int64_t{0});
        // The count moves only when the state changes, so repeating a like or its withdrawal is
        // harmless: from 5 and liked, two withdrawals give 4 and 4.
        if (like && !was) ++count;
        // The check above 0 matters after setPraise with count 0 and liked true, where a
        // withdrawal would otherwise give -1.
        if (!like && was && count > 0) --count;
        entry = {{"count", count}, {"liked", like}};
        answer = {{"status", like ? 1 : 0}, {"praiseCount", count}};
    });
    return KVServerResponse::envelope(answer);
}

}  // namespace

std::string videoDirectory() {
    // A variable that is set but empty counts as unset.
    if (const char* v = std::getenv("KV_VIDEOS_DIR"); v && *v) return v;
    return KV_VIDEOS_DIR_DEFAULT;
}

void install(KVLocalServer& server, const std::string& directory) {
    // The folder is settled once here and copied into the route, so later changes to the
    // environment have no effect. The server is captured by reference.
    const fs::path folder = directory.empty() ? videoDirectory() : directory;
    server.route(KVServerHost::CDN, "GET", kVideoPrefix + "*",
                 [&server, folder](const KVServerRequest& request) { return serveVideo(server, folder, request); });
    server.route(KVServerHost::API, "POST", "/xhr/front/mall/praise/status/update",
                 [&server](const KVServerRequest& request) { return praise(server, request); });
}

void setPraise(KVLocalServer& server, const std::string& articleId, int64_t count, bool liked) {
    server.updateState([&](nlohmann::json& all) {
        all[kVideoStateKey]["praise"][articleId] = {{"count", count}, {"liked", liked}};
    });
}

void setDropAfter(KVLocalServer& server, const std::string& name, size_t bytes) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = all[kVideoStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        if (bytes == 0) {
            // The check comes first because erasing from a null JSON value throws, and operator[]
            // would create one.
            if (state.contains("drops")) state["drops"].erase(name);
        } else {
            state["drops"][name] = bytes;
        }
    });
}

void setLie(KVLocalServer& server, const std::string& name, const Lie& lie) {
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = all[kVideoStateKey];
        if (!state.is_object()) state = nlohmann::json::object();
        if (lie.times == 0) {
            if (state.contains("lies")) state["lies"].erase(name);
        } else {
            // Replaces any earlier lie for the name, including what was left of its countdown.
            state["lies"][name] = {{"claimedTotal", lie.claimedTotal},
                                   {"extraBytes", lie.extraBytes},
                                   {"times", lie.times},
                                   {"shift", lie.shift}};
        }
    });
}

std::string url(const KVLocalServer& server, const std::string& name) {
    // The name is appended as it is, without percent-encoding.
    return server.baseURL(KVServerHost::CDN, false) + kVideoPrefix + name;
}

int requestCount(KVLocalServer& server, const std::string& name) {
    const nlohmann::json state = server.state(kVideoStateKey);
    if (!state.is_object() || !state.contains("requests")) return 0;
    return state["requests"].value(name, 0);
}

}  // namespace KVBrandVideos
