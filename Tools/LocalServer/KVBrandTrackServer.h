// The tracking host of the local brand server: it takes the app's statistics
// batches and lets tests and the tour read what arrived, in order.
//
//   POST /upload/qv-mall/event-tracking/app/v1   body: the upload envelope
//        ({"OS_V", "JQS_v", "model_Id", "resolution", "timestamp_s", "uuid",
//        "account", "uid", "idfa", "frequency", ..., "events": [...]}).
//        2000 {} once the batch is stored. An event whose "event_id" was
//        stored before is counted as a duplicate and not stored again, so a
//        batch sent again after the app died before hearing the answer
//        leaves one copy. A body that is not an envelope with an "events"
//        array answers HTTP 400.
//
//   GET  /local/track/summary   {"events", "batches", "duplicates",
//        "eventNames"} of what was stored: for scripts and the tour.
//
// Steering (setMode) makes the host fail with HTTP 500, stall (take the
// request and never answer, until the mode changes or stallSeconds pass),
// store the batch and then stall (the app never hears that it was taken), or
// answer slowly. failNext(n) fails the next n batches only.
//
// State lives under "track", per member ("QV-Token" header, "" for none):
// {"members": {token: {"batches": [...], "events": [...]}}, "seen": [...],
//  "duplicates": n, "order": [[token, index], ...]}.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandTrack {

inline constexpr const char* kUploadPath = "/upload/qv-mall/event-tracking/app/v1";

inline constexpr const char* kSummaryPath = "/local/track/summary";

enum class Mode { Accept, Fail, Stall, AcceptThenStall };

void install(KVLocalServer& server);

void setMode(KVLocalServer& server, Mode mode);
void failNext(KVLocalServer& server, int count);
// Real-time milliseconds to wait before answering (0: none).
void setDelayMs(KVLocalServer& server, int delayMs);
// Longest stall, real seconds (default 30).
void setStallSeconds(KVLocalServer& server, double seconds);

// Stored batches (envelopes without duplicate events), in arrival order; all
// members, or one member's.
std::vector<nlohmann::json> batches(KVLocalServer& server);
std::vector<nlohmann::json> batches(KVLocalServer& server, const std::string& token);
// Stored events, in arrival order.
std::vector<nlohmann::json> events(KVLocalServer& server);
// Events that arrived again with an id already stored.
long duplicates(KVLocalServer& server);
// Upload requests received (stored, failed or stalled alike).
long attempts(KVLocalServer& server);

}  // namespace KVBrandTrack
