/*
 * Tracks one first responder for the process and passes unhandled touches along the responder
 * chain. Each touch method hands over to the next responder's own override, and the touches are
 * dropped where the chain ends.
 */
#include "UIKit/UIResponder.h"

OBJC_REGISTER(UIResponder);

namespace {
// Weak, so a destroyed responder simply reads as none.
std::weak_ptr<UIResponder> gFirstResponder;
}  // namespace

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return gFirstResponder.lock(); }

void UIResponder::kvSetFirstResponder(const std::shared_ptr<UIResponder>& responder) { gFirstResponder = responder; }

bool UIResponder::isFirstResponder() const { return gFirstResponder.lock().get() == this; }

bool UIResponder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto current = currentFirstResponder();
    if (current.get() == this) return true;
    // The current holder is asked through its virtual method before anything changes, so a refusal
    // leaves it in place.
    if (current && !current->resignFirstResponder()) return false;
    kvSetFirstResponder(std::static_pointer_cast<UIResponder>(shared_from_this()));
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (!canResignFirstResponder()) return false;
    // Resigning an object that is not first responder returns true without disturbing the one that
    // is.
    if (isFirstResponder()) gFirstResponder.reset();
    return true;
}

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesBegan(touches, event);
}
void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesMoved(touches, event);
}
void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesEnded(touches, event);
}
void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event) {
    if (auto next = nextResponder()) next->touchesCancelled(touches, event);
}
