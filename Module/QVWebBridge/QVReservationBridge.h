// Tells pages whether the member already holds a reservation for a product in
// a session. The answer comes from the reservation cache manager, which owns
// the records kept on the device and how they are stored.
#pragma once

#include <optional>

#include "NRPC/JQNativeModule.h"
#include "QVReservation/Common/QVReservationCacheManager.h"

class QVReservationBridge : public JQNativeModule {
    OBJC_CLASS(QVReservationBridge, JQNativeModule)
public:
    void getUserHasReservated(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    // The kept record of that item code and session id (both read from text
    // or number, the session as a 32-bit integer), or none.
    static std::optional<nlohmann::json> getReservationInfoWithSessionId(const nlohmann::json& sessionId,
                                                                         const nlohmann::json& code);
};
