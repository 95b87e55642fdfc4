// A weak reference in an object, for places that can hold only strong ones
// (associated values, collections): reading it after the object is gone
// gives nothing.
#pragma once

#include <memory>

#include "Runtime/Runtime.h"

class JQWeakContainer : public NSObject {
    OBJC_CLASS(JQWeakContainer, NSObject)
public:
    explicit JQWeakContainer(const std::shared_ptr<NSObject>& object = nullptr) : weakObject_(object) {}
    std::shared_ptr<NSObject> weakObject() const { return weakObject_.lock(); }
    void setWeakObject(const std::shared_ptr<NSObject>& object) { weakObject_ = object; }

private:
    std::weak_ptr<NSObject> weakObject_;
};
