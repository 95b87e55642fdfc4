// Replacing method implementations in the runtime's method tables.
#pragma once

#include "Runtime/Runtime.h"

// Puts newImp into the existing method sel of cls (an instance method, or a
// class method when isClassMethod is true) and hands back the implementation
// it replaced through outOld (may be nullptr).
//
// The lookup searches the superclasses: a method cls only inherits is
// replaced in the class that defines it, so every class inheriting it sees
// the new implementation. No method is ever added. Answers false, changing
// nothing and leaving *outOld untouched, when no class in the chain has the
// method. An empty newImp is not installed; the method keeps its current
// implementation, which is what *outOld then receives.
//
// Meant for class-load time, while the program runs on one thread.
bool LWReplaceMethodImplementation(objc::Class* cls, bool isClassMethod, const SEL& sel, objc::IMP newImp,
                                   objc::IMP* outOld);
