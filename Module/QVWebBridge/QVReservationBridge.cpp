/*
 * Looks up a kept reservation by session and item code and answers with its ids. Loosely typed
 * page values are first brought to the types the cache manager takes. A failed lookup is no error
 * to the page: it gets 200 with both ids empty.
 */
#include "QVWebBridge/QVReservationBridge.h"

#include "JQFoundation/JQJSONField.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVReservationBridge, [](objc::Class* cls) { JQ_NATIVE_HANDLER(cls, QVReservationBridge, getUserHasReservated); });

namespace {

// A value read as a 32-bit integer the way the platform's intValue does.
std::optional<int32_t> int32Of(const nlohmann::json& value) {
    // The helper reads a field of an object, so the bare value is wrapped under a throwaway key.
    auto read = QVBridgeInteger(nlohmann::json{{"v", value}}, "v");
    if (!read) return std::nullopt;
    // The cast keeps the low 32 bits: 4294967297 becomes 1.
    return static_cast<int32_t>(*read);
}

std::optional<std::string> textOf(const nlohmann::json& value) {
    return jqfield::optTextOrNumber(nlohmann::json{{"v", value}}, "v");
}

}  // namespace

std::optional<nlohmann::json> QVReservationBridge::getReservationInfoWithSessionId(const nlohmann::json& sessionId,
                                                                                   const nlohmann::json& code) {
    auto wantedSession = int32Of(sessionId);
    auto wantedCode = textOf(code);
    if (!wantedSession || !wantedCode) return std::nullopt;
    auto record = QVReservationCacheManager::sharedManager()->reservationRecord(*wantedSession, *wantedCode);
    if (!record) return std::nullopt;
    return record->toJSON();
}

void QVReservationBridge::getUserHasReservated(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    std::optional<nlohmann::json> record;
    if (data.is_object()) {
        record = getReservationInfoWithSessionId(data.value("sessionId", nlohmann::json()),
                                                 data.value("itemCode", nlohmann::json()));
    }
    nlohmann::json reply = QVBridgeReply(200, "");
    // Set before the record is looked at, so both fields are present in every reply.
    reply["reservationId"] = "";
    reply["shopId"] = "";
    if (record) {
        // A record without an id (0) names no reservation the page could open.
        if (auto id = QVBridgeInteger(*record, "reservationId"); id && *id > 0) reply["reservationId"] = std::to_string(*id);
        // Copied with its own JSON type, while reservationId is always sent as text, 42 as "42".
        if (auto shop = record->find("shopId"); shop != record->end() && !shop->is_null()) reply["shopId"] = *shop;
    }
    QVBridgeAnswer(callback, reply);
}
