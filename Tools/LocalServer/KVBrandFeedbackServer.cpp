/*
 * Takes feedback reports sent as multipart forms, refuses the malformed ones with a reason, and
 * keeps the accepted ones in the server's JSON state. A POST passes the size gate first, then
 * gives a waiting steered answer if there is one, then checks the form, and only then appends the
 * report. Reading back goes through reports(), which the GET route uses as well before it cuts
 * each log down to its size.
 */
#include "LocalServer/KVBrandFeedbackServer.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "LocalServer/KVServerSupport.h"
#include "QVNetworking/QVServerCodes.h"

namespace KVBrandFeedback {
namespace {

constexpr const char* kFeedbackStateKey = "feedback";

// Creates the section on first use, so steering works before any report has come in. A null "next"
// means that no steered answer is waiting.
nlohmann::json& feedbackState(nlohmann::json& all) {
    nlohmann::json& state = all[kFeedbackStateKey];
    if (!state.is_object()) state = {{"reports", nlohmann::json::array()}, {"next", nullptr}};
    return state;
}

KVServerResponse withStatus(KVServerResponse response, int status) {
    response.status = status;
    return response;
}

KVServerResponse refuse(const std::string& message) {
    return withStatus(KVServerResponse::envelope(nullptr, kQVNetShowMessageCode, message), kRefusedStatus);
}

// Anything but a binary value reads as empty content.
std::string bytesOf(const nlohmann::json& value) {
    if (!value.is_binary()) return "";
    const auto& bytes = value.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// UTF-16 units of UTF-8 text: one per character, two beyond the basic plane.
size_t utf16Length(const std::string& text) {
    // The lead byte alone decides: a three-byte Chinese character adds one unit, a four-byte emoji
    // from 0xF0 up adds two.
    size_t units = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

KVServerResponse report(KVLocalServer& server, const KVServerRequest& request) {
    // Answered before any of the body is looked at, so a huge upload costs
    // the server nothing it keeps.
    const std::string declared = request.header("Content-Length");
    // Only a larger number is refused, so a declared length of exactly 16777216 bytes goes on.
    if (!declared.empty() && std::strtoull(declared.c_str(), nullptr, 10) > kMaxBodyBytes)
        return refuse("日志文件过大");
    nlohmann::json next;
    // The steered answer is copied and cleared in one update, so it serves a single request.
    server.updateState([&](nlohmann::json& all) {
        auto& state = feedbackState(all);
        next = state["next"];
        state["next"] = nullptr;
    });
    if (next.is_object())
        return withStatus(
            KVServerResponse::envelope(nullptr, next.value("code", kQVNetShowMessageCode), next.value("message", "")),
            next.value("status", kRefusedStatus));

    if (request.parts.empty() || request.parts.size() > kMaxParts) return refuse("参数错误");
    const KVServerRequest::Part* field = request.part("feedback");
    // A part with a filename is an uploaded file and cannot stand in for the form's text field.
    if (!field || !field->filename.empty()) return refuse("参数错误");
    // With exceptions turned off, broken JSON parses to a discarded value, which is no object and
    // so meets the same refusal.
    const nlohmann::json form = nlohmann::json::parse(field->content, nullptr, false);
    if (!form.is_object()) return refuse("参数错误");
    Report kept{kvserver::memberOf(request), kvserver::stringField(form, "mobile"), kvserver::stringField(form, "content"), {}};
    if (kept.content.empty()) return refuse("请填写反馈内容");
    // Exactly 500 units pass, which is 500 Chinese characters or 250 emoji.
    if (utf16Length(kept.content) > kMaxContentLength) return refuse("反馈内容不能超过500字");

    nlohmann::json logs = nlohmann::json::array();
    for (const auto& part : request.parts) {
        if (part.name == "feedback") continue;
        // The bytes are stored as a binary value because a JSON string has to be UTF-8 to be
        // written out, and a log file may hold other bytes.
        logs.push_back({{"name", part.name}, {"filename", part.filename}, {"content", nlohmann::json::binary(std::vector<uint8_t>(part.content.begin(), part.content.end()))}});
    }
    // Counted here because the update below moves the list away.
    const size_t count = logs.size();
    server.updateState([&](nlohmann::json& all) {
        feedbackState(all)["reports"].push_back(
            {{"member", kept.member}, {"mobile", kept.mobile}, {"content", kept.content}, {"logs", std::move(logs)}});
    });
    return KVServerResponse::envelope({{"received", true}, {"logs", count}});
}

}  // namespace

void install(KVLocalServer& server) {
    KVLocalServer* s = &server;
    server.route(KVServerHost::API, "POST", kReportPath, [s](const KVServerRequest& request) { return report(*s, request); });
    server.route(KVServerHost::API, "GET", kReportsPath, [s](const KVServerRequest&) {
        nlohmann::json list = nlohmann::json::array();
        // The listing gives each log's size in place of its bytes and leaves out the member's
        // token.
        for (const auto& kept : reports(*s)) {
            nlohmann::json logs = nlohmann::json::array();
            for (const auto& log : kept.logs)
                logs.push_back({{"name", log.name}, {"filename", log.filename}, {"size", log.content.size()}});
            list.push_back({{"mobile", kept.mobile}, {"content", kept.content}, {"logs", std::move(logs)}});
        }
        return KVServerResponse::envelope(std::move(list));
    });
}

std::vector<Report> reports(const KVLocalServer& server) {
    std::vector<Report> out;
    const nlohmann::json state = server.state(kFeedbackStateKey);
    // Before the first report or steering call the section does not exist, and the result is an
    // empty list.
    if (!state.is_object() || !state["reports"].is_array()) return out;
    for (const auto& kept : state["reports"]) {
        Report r{kept.value("member", ""), kept.value("mobile", ""), kept.value("content", ""), {}};
        for (const auto& log : kept["logs"])
            r.logs.push_back({log.value("name", ""), log.value("filename", ""), bytesOf(log["content"])});
        out.push_back(std::move(r));
    }
    return out;
}

// Replaces an answer still waiting. The next report that gets past the size gate uses it up, even
// one whose form would have been refused.
void failNext(KVLocalServer& server, int status, int code, const std::string& message) {
    server.updateState([&](nlohmann::json& all) {
        feedbackState(all)["next"] = {{"status", status}, {"code", code}, {"message", message}};
    });
}

}  // namespace KVBrandFeedback
