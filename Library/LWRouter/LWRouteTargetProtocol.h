// Adopted by routable controllers (configureRouter is the class method
// registered with LW_EXPORT_ROUTE): the router hands them the request that
// showed them and, when the request carries one, its delegate.
#pragma once

#include <memory>

#include "LWRouter/LWControllerRouteParam.h"
#include "Runtime/Runtime.h"

class LWRouteTargetProtocol {
public:
    virtual ~LWRouteTargetProtocol() = default;
    virtual void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) = 0;
    virtual void setRouterDelegate(const id& delegate) { routerDelegate_ = delegate; }
    id routerDelegate() const { return routerDelegate_.lock(); }

private:
    std::weak_ptr<NSObject> routerDelegate_;
};
