// Adopted by controllers that count their routes: told of every request that
// showed them, after LWRouteTargetProtocol's receiveRoute.
#pragma once

#include <memory>

#include "LWRouter/LWControllerRouteParam.h"

class LWRouteTargetStatisticsProtocol {
public:
    virtual ~LWRouteTargetStatisticsProtocol() = default;
    virtual void receiveRouteStatistics(const std::shared_ptr<LWControllerRouteParam>& param) = 0;
};
