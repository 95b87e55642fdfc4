/*
 * Delivers an action in two stages: find the receiver, by responder chain if no target is given,
 * then call its method with the arguments its registered signature takes.
 */
#include "UIKit/KVTargetAction.h"

#include "UIKit/UIResponder.h"

bool KVPerformAction(const SEL& action, const id& target, const id& sender, const std::shared_ptr<UIEvent>& event) {
    id receiver = target;
    if (!receiver) {
        std::shared_ptr<UIResponder> r = UIResponder::currentFirstResponder();
        if (!r) r = std::dynamic_pointer_cast<UIResponder>(sender);
        // The bound ends the walk even if the nextResponder links form a loop.
        for (int guard = 0; r && guard < 256; ++guard) {
            if (r->respondsToSelector(action)) {
                receiver = r;
                break;
            }
            r = r->nextResponder();
        }
        if (!receiver) return false;
    }
    objc::IMP imp = receiver->isa()->instanceMethod(action);
    if (!imp) {
        // Forwarding is followed one step only; an object that names itself is ignored.
        if (id forward = receiver->forwardingTargetForSelector(action); forward && forward != receiver) {
            receiver = forward;
            imp = receiver->isa()->instanceMethod(action);
        }
    }
    if (!imp) {
        objc::doesNotRecognizeSelector(receiver.get(), action);
        return false;
    }
    // The stored function type must match exactly, so the three allowed signatures are tried in
    // turn.
    if (auto* f = imp.target<UIActionSig>()) {
        (*f)(receiver.get(), sender);
    } else if (auto* f = imp.target<UIActionEventSig>()) {
        (*f)(receiver.get(), sender, event);
    } else if (auto* f = imp.target<UIActionNoArgSig>()) {
        (*f)(receiver.get());
    } else {
        objc::signatureMismatch(receiver.get(), action);
    }
    return true;
}
