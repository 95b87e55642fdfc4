// Lets pages open a point in a map app, read the phone's location with its
// place, and measure the distance between two points.
#pragma once

#include "NRPC/JQNativeModule.h"

class QVLocationBridge : public JQNativeModule {
    OBJC_CLASS(QVLocationBridge, JQNativeModule)
public:
    void openLocation(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void getLocation(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    void getLocationDistance(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
};
