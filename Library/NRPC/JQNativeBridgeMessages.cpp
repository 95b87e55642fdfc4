/*
 * Turns bridge messages into JSON and back, and makes the standard replies and errors. A request
 * is read from the page's JSON and its header's protocol decides how it is treated; a response is
 * only written, after being built from data and an error. Reading is lenient: a text member of
 * another type becomes unset or empty instead of failing. On writing, null data and unset optional
 * members are left out.
 */
#include "Foundation/NSError.h"
#include "NRPC/JQNativeBridgeError.h"
#include "NRPC/JQNativeBridgeMessageHeader.h"
#include "NRPC/JQNativeBridgeRequestMessage.h"
#include "NRPC/JQNativeBridgeResponseMessage.h"

OBJC_REGISTER(JQNativeBridgeMessageHeader);
OBJC_REGISTER(JQNativeBridgeRequestMessage);
OBJC_REGISTER(JQNativeBridgeResponseMessage);

namespace {

// An absent member and one that is not text look the same to the caller, while an empty string
// counts as present.
std::optional<std::string> textMember(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::shared_ptr<JQNativeBridgeMessageHeader> JQNativeBridgeMessageHeader::eventHeader() {
    auto header = std::make_shared<JQNativeBridgeMessageHeader>();
    header->protocol = kJQNativeBridgeProtocolEvent;
    return header;
}

std::shared_ptr<JQNativeBridgeMessageHeader> JQNativeBridgeMessageHeader::fromJSON(const nlohmann::json& value) {
    if (!value.is_object()) return nullptr;
    auto header = std::make_shared<JQNativeBridgeMessageHeader>();
    header->protocol = textMember(value, "protocol");
    header->contextID = textMember(value, "contextID");
    header->objectID = textMember(value, "objectID");
    return header;
}

nlohmann::json JQNativeBridgeMessageHeader::toJSON() const {
    // Starts as an object because a default json value is null, which a header with no members set
    // would otherwise become.
    nlohmann::json out = nlohmann::json::object();
    if (protocol) out["protocol"] = *protocol;
    if (contextID) out["contextID"] = *contextID;
    if (objectID) out["objectID"] = *objectID;
    return out;
}

std::shared_ptr<JQNativeBridgeRequestMessage> JQNativeBridgeRequestMessage::fromJSON(const nlohmann::json& object) {
    auto request = std::make_shared<JQNativeBridgeRequestMessage>();
    // The result is never null: anything but an object gives a request with handlerName "", which
    // finds no handler because the handler map leaves out empty names.
    if (!object.is_object()) return request;
    request->handlerName = textMember(object, "handlerName").value_or("");
    if (auto it = object.find("data"); it != object.end()) request->data = *it;
    if (auto it = object.find("_header"); it != object.end()) request->header = JQNativeBridgeMessageHeader::fromJSON(*it);
    return request;
}

nlohmann::json JQNativeBridgeRequestMessage::toJSON() const {
    nlohmann::json out = nlohmann::json::object();
    out["handlerName"] = handlerName;
    if (!data.is_null()) out["data"] = data;
    if (header) out["_header"] = header->toJSON();
    return out;
}

std::string JQNativeBridgeRequestMessage::protocol() const {
    return header && header->protocol ? *header->protocol : std::string();
}

std::shared_ptr<JQNativeBridgeResponseMessage> JQNativeBridgeResponseMessage::messageNotSupport() {
    auto response = std::make_shared<JQNativeBridgeResponseMessage>();
    response->code = 404;
    response->message = "method not support";
    return response;
}

// Without an error the code keeps its default 200 and the message stays unset. With paramsError()
// the code becomes 400, and the data is still kept. The header is left for the caller to fill.
std::shared_ptr<JQNativeBridgeResponseMessage> JQNativeBridgeResponseMessage::messageOfData(const nlohmann::json& data,
                                                                                           const NSErrorPtr& error) {
    auto response = std::make_shared<JQNativeBridgeResponseMessage>();
    response->data = data;
    if (error) {
        response->code = error->code;
        response->message = error->localizedDescription();
    }
    return response;
}

nlohmann::json JQNativeBridgeResponseMessage::toJSON() const {
    nlohmann::json out = nlohmann::json::object();
    if (!data.is_null()) out["data"] = data;
    // The code is always written, so a success without data or header gives {"code":200}.
    out["code"] = code;
    if (message) out["message"] = *message;
    if (header) out["_header"] = header->toJSON();
    return out;
}

// Passed to messageOfData(), this gives the same code as messageNotSupport(), with this
// description as the message.
NSErrorPtr JQNativeBridgeError::notSupportError() {
    return NSError::errorWithDomain(kJQNativeBridgeErrorDomain, 404,
                                    {{NSLocalizedDescriptionKey, std::string("不支持的方法")}});
}

NSErrorPtr JQNativeBridgeError::paramsError() {
    return NSError::errorWithDomain(kJQNativeBridgeErrorDomain, 400, {{NSLocalizedDescriptionKey, std::string("参数错误")}});
}
