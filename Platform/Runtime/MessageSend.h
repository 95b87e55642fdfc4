// Dynamic sends through the classes' method tables, as objc_msgSend, and the
// handling of messages nobody answers.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "Runtime/Class.h"
#include "Runtime/NSException.h"
#include "Runtime/NSObject.h"

namespace objc {

// Called for a message nobody answers: answers true when the installed
// unrecognised-selector handler swallowed it (the send then answers R{}),
// otherwise raises NSInvalidArgumentException.
bool doesNotRecognizeSelector(const NSObject* receiver, const SEL& sel);
[[noreturn]] void signatureMismatch(const NSObject* receiver, const SEL& sel);

// Sends sel to an object through its class's method table, as objc_msgSend
// does. Sig is the method's declared signature R(A...); arguments convert to
// A. An unknown selector is offered to forwardingTargetForSelector, then
// raises NSInvalidArgumentException (the crash guard may intercept it).
// Sending to nullptr answers R{}.
template <class Sig, class... P>
auto send(NSObject* self, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type;

template <class R, class... A, class... P>
R sendImpl(R (*)(A...), NSObject* self, const SEL& sel, P&&... args) {
    if (!self) {
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    IMP imp = self->isa()->instanceMethod(sel);
    if (!imp) {
        if (id target = self->forwardingTargetForSelector(sel); target && target.get() != self)
            return sendImpl<R, A...>(static_cast<R (*)(A...)>(nullptr), target.get(), sel, std::forward<P>(args)...);
        doesNotRecognizeSelector(self, sel);
        if constexpr (std::is_void_v<R>) return;
        else return R{};
    }
    auto* fn = imp.target<R(A...), NSObject*>();
    if (!fn) signatureMismatch(self, sel);
    return (*fn)(self, std::forward<P>(args)...);
}

template <class Sig, class... P>
auto send(NSObject* self, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
    return sendImpl(static_cast<Sig*>(nullptr), self, sel, std::forward<P>(args)...);
}

template <class Sig, class... P>
auto send(const id& self, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
    return send<Sig>(self.get(), sel, std::forward<P>(args)...);
}

// Calls an implementation directly (an IMP kept from a replacement).
template <class Sig, class... P>
auto callIMP(const IMP& imp, NSObject* self, P&&... args) -> typename std::function<Sig>::result_type {
    auto* fn = imp.target<Sig, NSObject*>();
    if (!fn) throw NSException(NSInvalidArgumentException, "implementation called with another signature");
    return (*fn)(self, std::forward<P>(args)...);
}

// Sends a class method.
template <class Sig, class... P>
auto sendClass(Class* cls, const SEL& sel, P&&... args) -> typename std::function<Sig>::result_type {
    IMP imp = cls ? cls->classMethod(sel) : IMP{};
    auto* fn = imp.target<Sig, Class*>();
    if (!fn) {
        throw NSException(NSInvalidArgumentException,
                          "+[" + (cls ? cls->name() : std::string("nil")) + " " + sel + "]: unrecognized selector sent to class");
    }
    return (*fn)(cls, std::forward<P>(args)...);
}

// Hook the crash guard installs to see unknown selectors before they raise.
// Returns true when it handled (swallowed) the message.
using UnrecognizedSelectorHandler = std::function<bool(const NSObject* receiver, const SEL& sel)>;
void setUnrecognizedSelectorHandler(UnrecognizedSelectorHandler handler);

}  // namespace objc
