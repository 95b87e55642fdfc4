// App-delegate base that hands every application and notification-centre
// event to the lifecycle manager. Subclasses register their own
// implementation of an event in their class's method table and reach this
// one through the superclass (callSuper).
#pragma once

#include <memory>

#include "JQPlatform/JQLifecycleManager.h"
#include "UIKit/UIApplication.h"

class UIWindow;

class JQPlatformAppDelegate : public UIResponder {
    OBJC_CLASS(JQPlatformAppDelegate, UIResponder)
public:
    std::shared_ptr<UIWindow> window() const { return window_; }
    void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }

    // The superclass's implementation of an event, sent to this object, as
    // [super ...] would. Answers R{} when the superclass has none.
    template <class Sig, class... P>
    auto callSuper(objc::Class* ownClass, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
        objc::Class* super = ownClass->superclass();
        objc::IMP imp = super ? super->instanceMethod(sel) : objc::IMP{};
        using R = typename std::function<Sig>::result_type;
        if (!imp) {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return objc::callIMP<Sig>(imp, this, std::forward<P>(args)...);
    }

private:
    std::shared_ptr<UIWindow> window_;
};
