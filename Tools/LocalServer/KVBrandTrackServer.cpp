/*
 * Takes uploads of statistics batches, drops events whose id was stored before and keeps the rest
 * per member, with a separate list for the order of arrival across members. Each upload first
 * reads the steering fields under the server's state lock, then waits, fails, stalls or stores as
 * they say. The readers work on a copy of the state, so they can run while uploads arrive. install
 * adds the upload and summary routes; the setters work before or after it, as the state is created
 * on first use.
 */
#include "LocalServer/KVBrandTrackServer.h"

#include <chrono>
#include <thread>

#include "QVNetworking/QVServerCodes.h"

namespace KVBrandTrack {
namespace {

constexpr const char* kTrackStateKey = "track";

// Fills in every field at once when the state is not there yet, so the other functions can index
// without checks. The reference points into the server's state and must not leave the updateState
// callback; readState copies for that reason.
nlohmann::json& trackState(nlohmann::json& all) {
    nlohmann::json& state = all[kTrackStateKey];
    if (!state.is_object()) {
        state = {{"members", nlohmann::json::object()}, {"seen", nlohmann::json::object()}, {"duplicates", 0},
                 {"order", nlohmann::json::array()},    {"mode", "accept"},                 {"failNext", 0},
                 {"delayMs", 0},                        {"stallSeconds", 30.0},             {"attempts", 0}};
    }
    return state;
}

nlohmann::json readState(KVLocalServer& server) {
    nlohmann::json state;
    server.updateState([&](nlohmann::json& all) { state = trackState(all); });
    return state;
}

const char* modeName(Mode mode) {
    switch (mode) {
        case Mode::Fail: return "fail";
        case Mode::Stall: return "stall";
        case Mode::AcceptThenStall: return "acceptThenStall";
        case Mode::Accept: break;
    }
    return "accept";
}

// Holds the request until the mode leaves `mode` or the stall time is over.
void stall(KVLocalServer& server, const std::string& mode) {
    // Waits outside updateState and looks again every 20 ms, so setMode or a new stall time can
    // end a stall that is already running. A stopped server ends it as well, so no request thread
    // is held back.
    const auto started = std::chrono::steady_clock::now();
    while (server.isRunning()) {
        double limit = 30.0;
        bool same = false;
        server.updateState([&](nlohmann::json& all) {
            const nlohmann::json& state = trackState(all);
            limit = state.value("stallSeconds", 30.0);
            same = state.value("mode", "") == mode;
        });
        if (!same) return;
        if (std::chrono::steady_clock::now() - started > std::chrono::duration<double>(limit)) return;
        server.pause(20);
    }
}

// Stores the batch's new events; answers whether the body was an envelope.
bool store(KVLocalServer& server, const std::string& token, const nlohmann::json& body) {
    // Checked before anything is written, so a refused body leaves neither a batch nor an empty
    // member.
    if (!body.is_object() || !body.contains("events") || !body["events"].is_array()) return false;
    server.updateState([&](nlohmann::json& all) {
        nlohmann::json& state = trackState(all);
        nlohmann::json& member = state["members"][token];
        if (!member.is_object()) member = {{"batches", nlohmann::json::array()}, {"events", nlohmann::json::array()}};
        nlohmann::json batch = body;
        // The batch keeps its envelope but gets only the new events. After ids a, b, a second
        // batch with b, c stores c alone and adds 1 to the duplicates. Ids are compared across all
        // members, a repeat within one batch counts too, and events without an id are stored each
        // time. A batch left with no events is still stored.
        batch["events"] = nlohmann::json::array();
        for (const auto& event : body["events"]) {
            const std::string id = event.is_object() ? event.value("event_id", "") : "";
            if (!id.empty()) {
                if (state["seen"].contains(id)) {
                    state["duplicates"] = state["duplicates"].get<long>() + 1;
                    continue;
                }
                state["seen"][id] = true;
            }
            batch["events"].push_back(event);
            member["events"].push_back(event);
        }
        // Must come before the push below: the size is then the index this batch is about to get,
        // 0 for a member's first.
        state["order"].push_back({token, member["batches"].size()});
        member["batches"].push_back(std::move(batch));
    });
    return true;
}

}  // namespace

void install(KVLocalServer& server) {
    server.updateState([](nlohmann::json& all) { trackState(all); });
    server.route(KVServerHost::Tracking, "POST", kUploadPath, [&server](const KVServerRequest& request) {
        const std::string token = request.header("QV-Token");
        // Only the steering fields: the batches stored so far stay where they are.
        nlohmann::json state;
        server.updateState([&](nlohmann::json& all) {
            nlohmann::json& track = trackState(all);
            track["attempts"] = track["attempts"].get<long>() + 1;
            // The copy is taken before failNext is lowered, so this request sees the old count.
            // With failNext(2) the first sees 2 and the second 1, and both fail; the third sees 0
            // and goes by the mode.
            state = {{"delayMs", track["delayMs"]}, {"mode", track["mode"]}, {"failNext", track["failNext"]}};
            if (track["failNext"].get<int>() > 0) track["failNext"] = track["failNext"].get<int>() - 1;
        });
        if (const int delay = state.value("delayMs", 0); delay > 0) {
            // Done after the state lock is released, so a slow answer does not hold up other
            // requests or the setters.
            server.pause(delay);
        }
        const std::string mode = state.value("mode", "accept");
        if (state.value("failNext", 0) > 0 || mode == "fail") {
            return KVServerResponse::text("tracking host failure", "text/plain;charset=UTF-8", 500);
        }
        if (mode == "stall") {
            stall(server, mode);
            return KVServerResponse::text("stalled", "text/plain;charset=UTF-8", 503);
        }
        if (!store(server, token, request.json())) {
            return KVServerResponse::text("not a statistics envelope", "text/plain;charset=UTF-8", 400);
        }
        // The batch is already stored here, so a client that sends it again after the 503 only
        // adds to the duplicates.
        if (mode == "acceptThenStall") {
            stall(server, mode);
            return KVServerResponse::text("stalled", "text/plain;charset=UTF-8", 503);
        }
        return KVServerResponse::envelope(nlohmann::json::object(), kQVNetSuccessCode);
    });
    server.route(KVServerHost::Tracking, "GET", kSummaryPath, [&server](const KVServerRequest&) {
        nlohmann::json names = nlohmann::json::array();
        const auto stored = events(server);
        for (const auto& event : stored) names.push_back(event.value("event_name", ""));
        return KVServerResponse::envelope({{"events", stored.size()},
                                           {"batches", batches(server).size()},
                                           {"duplicates", duplicates(server)},
                                           {"eventNames", names}},
                                          kQVNetSuccessCode);
    });
}

void setMode(KVLocalServer& server, Mode mode) {
    server.updateState([&](nlohmann::json& all) { trackState(all)["mode"] = modeName(mode); });
}

void failNext(KVLocalServer& server, int count) {
    server.updateState([&](nlohmann::json& all) { trackState(all)["failNext"] = count; });
}

void setDelayMs(KVLocalServer& server, int delayMs) {
    server.updateState([&](nlohmann::json& all) { trackState(all)["delayMs"] = delayMs; });
}

void setStallSeconds(KVLocalServer& server, double seconds) {
    server.updateState([&](nlohmann::json& all) { trackState(all)["stallSeconds"] = seconds; });
}

std::vector<nlohmann::json> batches(KVLocalServer& server) {
    const nlohmann::json state = readState(server);
    std::vector<nlohmann::json> out;
    // Each entry is a token and the index into that member's batches, which brings the members'
    // batches back into one sequence. Batches are only ever appended, so the indexes stay valid.
    for (const auto& entry : state["order"]) {
        out.push_back(state["members"][entry[0].get<std::string>()]["batches"][entry[1].get<size_t>()]);
    }
    return out;
}

std::vector<nlohmann::json> batches(KVLocalServer& server, const std::string& token) {
    const nlohmann::json state = readState(server);
    std::vector<nlohmann::json> out;
    if (state["members"].contains(token)) {
        for (const auto& batch : state["members"][token]["batches"]) out.push_back(batch);
    }
    return out;
}

std::vector<nlohmann::json> events(KVLocalServer& server) {
    std::vector<nlohmann::json> out;
    for (const auto& batch : batches(server)) {
        for (const auto& event : batch["events"]) out.push_back(event);
    }
    return out;
}

long duplicates(KVLocalServer& server) { return readState(server).value("duplicates", 0L); }

long attempts(KVLocalServer& server) { return readState(server).value("attempts", 0L); }

}  // namespace KVBrandTrack
