// A bridge over the real dispatch path whose page deliveries are kept: the
// library object records each script it would run in the page, and the
// harness decodes the replies and events from those scripts.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "NRPC/JQJSMessageBridge.h"
#include "NRPC/JQNativeBridgeJS.h"

class RecordingMessageBridge : public JQJSMessageBridge {
public:
    void evaluateInPage(const std::string& script) override { scripts.push_back(script); }
    std::vector<std::string> scripts;
};

namespace bridgetest {

// The text of the single-quoted argument of `function('...')` in the script,
// unescaped, or none when the script does not call it.
inline std::optional<std::string> quotedArgument(const std::string& script, const std::string& function) {
    const std::string open = function + "('";
    size_t start = script.find(open);
    if (start == std::string::npos) return std::nullopt;
    std::string out;
    for (size_t i = start + open.size(); i < script.size(); ++i) {
        char c = script[i];
        if (c == '\'') return out;
        if (c != '\\' || i + 1 >= script.size()) {
            out += c;
            continue;
        }
        char n = script[++i];
        if (n == 'n') out += '\n';
        else if (n == 'r') out += '\r';
        else if (n == 'u' && i + 4 < script.size()) {
            out += script.substr(i + 1, 4) == "2028" ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
            i += 4;
        } else out += n;
    }
    return std::nullopt;
}

struct Harness {
    std::shared_ptr<JQNativeBridgeJS> bridge;
    std::shared_ptr<RecordingMessageBridge> page = std::make_shared<RecordingMessageBridge>();

    explicit Harness(int64_t bridgeType = 2,
                     std::shared_ptr<JQNativeBridgeContext> context = nullptr) {
        bridge = JQNativeBridgeJS::bridgeForContext(context ? context : JQNativeBridgeContext::contextWithBridgeType(bridgeType));
        bridge->setJsBridge(page);
    }

    // Sends a body as the page would post it (after the sender check).
    void post(const nlohmann::json& body) { bridge->receiveScriptMessageBody(body); }

    // Every reply object delivered so far ({responseId, responseData}).
    std::vector<nlohmann::json> replies() const {
        std::vector<nlohmann::json> out;
        for (const auto& script : page->scripts) {
            if (auto text = quotedArgument(script, "_handleMessageFromNative")) out.push_back(nlohmann::json::parse(*text));
        }
        return out;
    }
    // The one reply for a call, or null when there is none (and fails the
    // test when there is more than one).
    nlohmann::json replyTo(const nlohmann::json& body) {
        size_t before = replies().size();
        post(body);
        auto all = replies();
        if (all.size() == before) return nullptr;
        if (all.size() != before + 1) return "more than one reply";
        return all.back();
    }
    std::vector<nlohmann::json> events() const {
        std::vector<nlohmann::json> out;
        for (const auto& script : page->scripts) {
            if (auto text = quotedArgument(script, "onJQNRPCEvent")) out.push_back(nlohmann::json::parse(*text));
        }
        return out;
    }
};

// A plain call and an NRPC call in the page's message format.
inline nlohmann::json plainCall(const std::string& handler, const nlohmann::json& data, const std::string& callbackId = "cb_1") {
    nlohmann::json body = {{"handlerName", handler}, {"callbackId", callbackId}};
    if (!data.is_null()) body["data"] = data;
    return body;
}
inline nlohmann::json nrpcCall(const std::string& handler, const nlohmann::json& data,
                               const nlohmann::json& header = {{"protocol", "call"}}, const std::string& callbackId = "cb_1") {
    nlohmann::json request = {{"handlerName", handler}, {"_header", header}};
    if (!data.is_null()) request["data"] = data;
    return {{"handlerName", "jqNRPCMessage"}, {"callbackId", callbackId}, {"data", request}};
}

}  // namespace bridgetest
