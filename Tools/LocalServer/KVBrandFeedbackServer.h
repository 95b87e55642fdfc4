// The feedback endpoint of the local brand server.
//
//   POST /xhr/front/support/feedback/report   (API host, multipart/form-data)
//        field "feedback": JSON text {"mobile": text, "content": text};
//        file parts "log0", "log1", … with the app's log files.
//        Answers the envelope with {"received": true, "logs": <count>}. Refused
//        with HTTP status 480 and the reason as the envelope's message: a
//        body over kMaxBodyBytes (by its Content-Length, before anything of it
//        is kept), a body that is not multipart or has more than kMaxParts
//        parts, a "feedback" field that is missing or no JSON object, an
//        empty content, or a content over 500 characters (UTF-16 units, as
//        the app counts). The mobile number is not checked.
//
//   GET /xhr/local/feedback/reports   (API host, for scripts and the tour)
//        the reports kept so far without their logs' bytes:
//        [{"mobile", "content", "logs": [{"name", "filename", "size"}]}]
//
// Every accepted report is kept for tests (the member's token, the fields and
// every log part with its bytes). State lives under "feedback"; reset()
// forgets it (install the routes again).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "LocalServer/KVLocalServer.h"

namespace KVBrandFeedback {

inline constexpr const char* kReportPath = "/xhr/front/support/feedback/report";
inline constexpr const char* kReportsPath = "/xhr/local/feedback/reports";
inline constexpr size_t kMaxBodyBytes = 16u * 1024 * 1024;
inline constexpr size_t kMaxParts = 64;
inline constexpr size_t kMaxContentLength = 500;
// The HTTP status of a refusal that carries its reason.
inline constexpr int kRefusedStatus = 480;

struct Log {
    std::string name, filename, content;
};

struct Report {
    std::string member;  // the "QV-Token" it came with, "" without
    std::string mobile, content;
    std::vector<Log> logs;  // in the order they were sent
};

void install(KVLocalServer& server);

// The reports accepted so far, oldest first.
std::vector<Report> reports(const KVLocalServer& server);

// Steering: the next report is answered with this HTTP status, envelope code
// and message instead of being kept (480 and a message: a refusal the app
// shows; 200 and a code other than 2000: a refusal in the envelope).
void failNext(KVLocalServer& server, int status, int code, const std::string& message);

}  // namespace KVBrandFeedback
