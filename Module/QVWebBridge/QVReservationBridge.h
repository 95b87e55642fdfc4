// Tells pages whether the member already holds a reservation for a product in
// a session, from the reservations kept on the device.
#pragma once

#include <optional>

#include "NRPC/JQNativeModule.h"

// Per-member storage entry: JSON text of an array of reservation records.
inline const std::string kQVReservationRecordsListKey = "kQVReservationRecordsListKey";

class QVReservationBridge : public JQNativeModule {
    OBJC_CLASS(QVReservationBridge, JQNativeModule)
public:
    void getUserHasReservated(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback);
    // The first kept record with that item code and session id (both read
    // from text or number), or none.
    static std::optional<nlohmann::json> getReservationInfoWithSessionId(const nlohmann::json& sessionId,
                                                                         const nlohmann::json& code);
};
