// Responders: objects that take part in the responder chain (views, view
// controllers, windows, the application): touches and the first responder.
#pragma once

#include <memory>

#include "Runtime/Runtime.h"
#include "UIKit/UIEvent.h"
#include "UIKit/UITouch.h"

class UIResponder : public NSObject {
    OBJC_CLASS(UIResponder, NSObject)
public:
    // The next object of the responder chain: a view's view controller (for
    // a controller's root view) or superview, a controller's view's
    // superview or parent, a window's application.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Makes this object the first responder after the current one resigned;
    // false when it cannot become one or the current one refuses to resign.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // Whether this responder takes an edit-menu action now. The default:
    // yes when it implements the action in its method table, else the next
    // responder's answer.
    virtual bool canPerformAction(const SEL& action, const id& sender) const {
        if (respondsToSelector(action)) return true;
        auto next = nextResponder();
        return next && next->canPerformAction(action, sender);
    }
    // The process's first responder (one at a time, as on a phone with one
    // key window), or nullptr.
    static std::shared_ptr<UIResponder> currentFirstResponder();

    // Touch handling. The default passes the touches on to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

protected:
    // The first-responder bookkeeping without the callbacks; subclasses that
    // override becomeFirstResponder / resignFirstResponder call these.
    static void kvSetFirstResponder(const std::shared_ptr<UIResponder>& responder);
};
