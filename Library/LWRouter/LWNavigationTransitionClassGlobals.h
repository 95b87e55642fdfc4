// The process-wide animator classes of one navigation delegate class. A
// class set here wins over the one a delegate instance holds. Each delegate
// class that wants slots of its own puts this between itself and its base:
//
//   class MyDelegate : public LWNavigationTransitionClassGlobals<MyDelegate, Base> { ... };
//
// so its static accessors hide the base class's and reach its own slots.
#pragma once

#include "Runtime/Runtime.h"

struct LWNavigationTransitionClassSlots {
    objc::Class* popHit = nullptr;
    objc::Class* popInteractive = nullptr;
    objc::Class* push = nullptr;
    objc::Class* interactive = nullptr;
};

template <class Owner, class Base>
class LWNavigationTransitionClassGlobals : public Base {
public:
    using Base::Base;

    static objc::Class* popHitTransitionClassGlobal() { return slots().popHit; }
    static void setPopHitTransitionClassGlobal(objc::Class* cls) { slots().popHit = cls; }
    static objc::Class* popInteractiveTransitionClassGlobal() { return slots().popInteractive; }
    static void setPopInteractiveTransitionClassGlobal(objc::Class* cls) { slots().popInteractive = cls; }
    static objc::Class* pushTransitionClassGlobal() { return slots().push; }
    static void setPushTransitionClassGlobal(objc::Class* cls) { slots().push = cls; }
    static objc::Class* interactiveTransitionClassGlobal() { return slots().interactive; }
    static void setInteractiveTransitionClassGlobal(objc::Class* cls) { slots().interactive = cls; }

protected:
    static LWNavigationTransitionClassSlots& slots() {
        static LWNavigationTransitionClassSlots owned;
        return owned;
    }
    // The slots of the instance's delegate class: a subclass without slots
    // of its own reads those of the nearest class that has them.
    virtual LWNavigationTransitionClassSlots& globalSlots() const { return slots(); }
};
