// Sending action messages of target-action pairs (controls, gesture
// recognisers, bar button items).
#pragma once

#include <memory>

#include "Runtime/Runtime.h"

class UIEvent;

// The method signatures an action may have in the target's method table:
// no argument, the sender, or the sender and the event.
using UIActionNoArgSig = void();
using UIActionSig = void(const id& sender);
using UIActionEventSig = void(const id& sender, const std::shared_ptr<UIEvent>& event);

// Sends `action` to target with sender and event, choosing the argument list
// by the signature the target's method was registered with. A nullptr
// target walks the responder chain from the first responder (else from the
// sender) to the first object that answers the action. Answers false when
// nobody took it; a target that does not answer the action gets the
// unrecognised-selector treatment (the crash guard, else an exception).
bool KVPerformAction(const SEL& action, const id& target, const id& sender, const std::shared_ptr<UIEvent>& event);
