/*
 * Counts the page's subscriptions for each event name, so that repeated ones share one native
 * observer. The two handlers are reached through the manager like those of other modules; they
 * check the name with supportEvent and then pass the first add and the last remove on to the
 * service. Before an event is sent, the service asks canEmitEvent, which reads the same counts.
 */
#include "NRPC/JQNativeModuleEvent.h"

#include "NRPC/JQNativeBridgeError.h"
#include "NRPC/JQNativeBridgeService.h"

OBJC_REGISTER(JQNativeModuleEvent, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, JQNativeModuleEvent, _addEventListener);
    JQ_NATIVE_HANDLER(cls, JQNativeModuleEvent, _removeEventListener);
});

namespace {

// The event name of a subscription, or the error its reply gets.
const nlohmann::json* eventName(const nlohmann::json& data) {
    // The pointer returned leads into the caller's data and is valid only as long as that is.
    if (!data.is_object()) return nullptr;
    auto it = data.find("event");
    return it == data.end() ? nullptr : &*it;
}

}  // namespace

void JQNativeModuleEvent::_addEventListener(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    const nlohmann::json* event = eventName(data);
    if (!event) {
        if (callback) callback(nullptr, JQNativeBridgeError::paramsError());
        return;
    }
    // A name that is not text is used in its JSON form: the number 5 becomes "5".
    std::string name = event->is_string() ? event->get<std::string>() : event->dump();
    if (!supportEvent(name)) {
        if (callback) callback(nullptr, JQNativeBridgeError::notSupportError());
        return;
    }
    int64_t count = listenerCounts_.count(name) ? listenerCounts_[name] : 0;
    // The first add subscribes and takes the count from 0 to 1; the second only raises it to 2.
    if (count <= 0) {
        if (auto svc = service()) svc->addEventListener(name);
    }
    listenerCounts_[name] = count >= 1 ? count + 1 : 1;
    if (callback) callback(nullptr, nullptr);
}

void JQNativeModuleEvent::_removeEventListener(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    const nlohmann::json* event = eventName(data);
    if (!event) {
        if (callback) callback(nullptr, JQNativeBridgeError::paramsError());
        return;
    }
    std::string name = event->is_string() ? event->get<std::string>() : event->dump();
    if (!supportEvent(name)) {
        if (callback) callback(nullptr, JQNativeBridgeError::notSupportError());
        return;
    }
    auto it = listenerCounts_.find(name);
    int64_t count = it == listenerCounts_.end() ? 0 : it->second;
    // From 2 the count falls to 1 and the subscription stays; from 1 the subscription ends and 0
    // is stored.
    if (count <= 1) {
        if (auto svc = service()) svc->removeEventListener(name);
    }
    listenerCounts_[name] = it != listenerCounts_.end() ? count - 1 : 0;
    if (callback) callback(nullptr, nullptr);
}

bool JQNativeModuleEvent::supportEvent(const std::string& eventName) const {
    // The manager answers this, creating the event's module if needed. Without a bridge no event
    // is supported.
    auto svc = service();
    return svc && svc->canHandleEvent(eventName);
}

bool JQNativeModuleEvent::canEmitEvent(const std::string& eventName) const {
    auto it = listenerCounts_.find(eventName);
    return it != listenerCounts_.end() && it->second != 0;
}
