/*
 * Connects pages to the shared location service: each handler reads loosely typed fields, calls
 * QVLBSServices and turns the result into a reply. Opening a map and locating the phone answer
 * from a completion block, while the distance is worked out and answered within the call.
 */
#include "QVWebBridge/QVLocationBridge.h"

#include "QVLBS/QVLBSServices.h"
#include "QVWebBridge/QVWebBridgeReply.h"

OBJC_REGISTER(QVLocationBridge, [](objc::Class* cls) {
    JQ_NATIVE_HANDLER(cls, QVLocationBridge, openLocation);
    JQ_NATIVE_HANDLER(cls, QVLocationBridge, getLocation);
    JQ_NATIVE_HANDLER(cls, QVLocationBridge, getLocationDistance);
});

namespace {
const char* const kBadParameters = "参数错误";
}

// Only data that is not an object is refused. A coordinate that cannot be read becomes 0 and a
// missing title or address becomes empty, and the map is still asked for.
void QVLocationBridge::openLocation(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return QVBridgeAnswer(callback, QVBridgeReply(500, kBadParameters));
    // The service percent-encodes title and address into the map app's URL.
    QVLBSServices::sharedServices()->open3rdPartyMapWithAlertWithLatitude(
        QVBridgeDouble(data, "lat").value_or(0), QVBridgeDouble(data, "lon").value_or(0),
        QVBridgeText(data, "title").value_or(""), QVBridgeText(data, "address").value_or(""),
        [callback](long result) {
            if (result == QVOpenMapNoneInstalled) QVBridgeAnswer(callback, QVBridgeReply(500, "您尚未安装地图软件"));
            else if (result == QVOpenMapOpened) QVBridgeAnswer(callback, QVBridgeReply(200));
            // A person who refused leaves the page unanswered.
        });
}

void QVLocationBridge::getLocation(const nlohmann::json&, const JQNativeBridgeHandlerResponse& callback) {
    // The block owns a copy of the callback, so the answer can come after this method has
    // returned.
    QVLBSServices::sharedServices()->requestLocationWithCompletionBlock(
        [callback](const CLLocationPtr& location, const AMapLocationReGeocodePtr& regeocode, const NSErrorPtr&) {
            // The location alone decides between success and failure; the error object is ignored.
            if (!location) return QVBridgeAnswer(callback, QVBridgeReply(500, "获取定位失败"));
            nlohmann::json reply = QVBridgeReply(200, "");
            reply["lat"] = location->coordinate().latitude;
            reply["lon"] = location->coordinate().longitude;
            // The place is optional: coordinates without a regeocode still answer 200, with these
            // five texts empty.
            reply["country"] = regeocode ? regeocode->country : "";
            reply["province"] = regeocode ? regeocode->province : "";
            reply["city"] = regeocode ? regeocode->city : "";
            reply["district"] = regeocode ? regeocode->district : "";
            reply["address"] = regeocode ? regeocode->formattedAddress : "";
            QVBridgeAnswer(callback, reply);
        });
}

void QVLocationBridge::getLocationDistance(const nlohmann::json& data, const JQNativeBridgeHandlerResponse& callback) {
    if (!data.is_object()) return QVBridgeAnswer(callback, QVBridgeReply(500, kBadParameters));
    // Unreadable coordinates count as 0 here too: with only lat1 = 31 given, the distance runs
    // from (31, 0) to (0, 0) and the page gets 200.
    auto from = std::make_shared<CLLocation>(QVBridgeDouble(data, "lat1").value_or(0), QVBridgeDouble(data, "lon1").value_or(0));
    auto to = std::make_shared<CLLocation>(QVBridgeDouble(data, "lat2").value_or(0), QVBridgeDouble(data, "lon2").value_or(0));
    nlohmann::json reply = QVBridgeReply(200, "");
    reply["distance"] = QVLBSServices::distanceBetweenTwoLocationLocationTo(from, to);
    QVBridgeAnswer(callback, reply);
}
