/*
 * Handles the two ways a send can fail: no method found, or a method with another signature. A
 * missing method goes first to the one installed handler, kept in a mutex-guarded slot, and raises
 * only if that is absent or declines. A signature mismatch raises at once, without asking the
 * handler.
 */
#include "Runtime/MessageSend.h"

#include <cstdio>
#include <mutex>

namespace objc {

namespace {

struct HandlerSlot {
    std::mutex mutex;
    UnrecognizedSelectorHandler handler;
};

HandlerSlot& handlerSlot() {
    // Never destroyed: messages are sent from static destructors too.
    static HandlerSlot* slot = new HandlerSlot;
    return *slot;
}

std::string instanceText(const NSObject* receiver) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(receiver));
    return buf;
}
}  // namespace

void setUnrecognizedSelectorHandler(UnrecognizedSelectorHandler handler) {
    auto& slot = handlerSlot();
    std::lock_guard lock(slot.mutex);
    slot.handler = std::move(handler);
}

bool doesNotRecognizeSelector(const NSObject* receiver, const SEL& sel) {
    UnrecognizedSelectorHandler handler;
    {
        // Copy the handler under the lock and call it after release, so that it may send messages
        // or replace itself without meeting a held mutex.
        auto& slot = handlerSlot();
        std::lock_guard lock(slot.mutex);
        handler = slot.handler;
    }
    const std::string reason = "-[" + (receiver ? receiver->className() : std::string("nil")) + " " + sel +
                               "]: unrecognized selector sent to instance " + instanceText(receiver);
    if (handler && handler(receiver, sel)) return true;
    throw NSException(NSInvalidArgumentException, reason);
}

void signatureMismatch(const NSObject* receiver, const SEL& sel) {
    throw NSException(NSInvalidArgumentException,
                      "-[" + (receiver ? receiver->className() : std::string("nil")) + " " + sel +
                          "]: sent with a signature the method does not have");
}

}  // namespace objc
