#include "UIKit/UIResponder.h"

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIView.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(UITouch);
OBJC_REGISTER(UIEvent);

namespace {
std::weak_ptr<UIResponder> gFirstResponder;
}

// ------------------------------------------------------------------ UITouch

void UITouch::kvSet(UITouchPhase phase, CGPoint windowLocation, double timestamp) {
    previous_ = phase == UITouchPhase::Began ? windowLocation : location_;
    location_ = windowLocation;
    phase_ = phase;
    timestamp_ = timestamp;
}

static CGPoint fromWindow(const UITouch& touch, CGPoint p, const UIView* view) {
    if (!view) return p;
    auto window = touch.window();
    return view->convertPointFromView(p, window.get());
}

CGPoint UITouch::locationInView(const UIView* view) const { return fromWindow(*this, location_, view); }

CGPoint UITouch::previousLocationInView(const UIView* view) const { return fromWindow(*this, previous_, view); }

std::vector<std::shared_ptr<UIGestureRecognizer>> UITouch::gestureRecognizers() const {
    std::vector<std::shared_ptr<UIGestureRecognizer>> out;
    for (const auto& w : recognizers_) {
        if (auto r = w.lock()) out.push_back(r);
    }
    return out;
}

// ------------------------------------------------------------------ UIEvent

UITouchSet UIEvent::touchesForView(const UIView* view) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        if (t->view().get() == view) out.push_back(t);
    }
    return out;
}

UITouchSet UIEvent::touchesForWindow(const UIWindow* window) const {
    UITouchSet out;
    for (const auto& t : touches_) {
        if (t->window().get() == window) out.push_back(t);
    }
    return out;
}

// ------------------------------------------------------------------ UIResponder

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return gFirstResponder.lock(); }

void UIResponder::kvSetFirstResponder(const std::shared_ptr<UIResponder>& responder) { gFirstResponder = responder; }

bool UIResponder::isFirstResponder() const { return gFirstResponder.lock().get() == this; }

bool UIResponder::becomeFirstResponder() {
    if (!canBecomeFirstResponder()) return false;
    auto current = currentFirstResponder();
    if (current.get() == this) return true;
    if (current && !current->resignFirstResponder()) return false;
    kvSetFirstResponder(std::static_pointer_cast<UIResponder>(shared_from_this()));
    return true;
}

bool UIResponder::resignFirstResponder() {
    if (!canResignFirstResponder()) return false;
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
