/*
 * Builds the CDN request for one session's reservation counts and turns the answer into a lookup
 * by shop id. Session, province and item go through static setters into one record shared by the
 * whole process, so they have to be set before the path is asked for, and all instances read the
 * same values. The parsed model keeps its rows in the order received and derives the map from
 * them.
 */
#include "QVShop/QVSelectShopReservationCountQueryRequest.h"

#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVShop/QVShopRequestUtil.h"

OBJC_REGISTER(QVSelectShopReservationCountQueryRequest);

namespace {
// Until the setters run, a path carries session 0 and the literal words province and itemId.
struct CountParams {
    int64_t sessionId = 0;
    std::string province = "province";
    std::string itemId = "itemId";
};
CountParams& countParams() {
    static CountParams params;
    return params;
}
}  // namespace

std::shared_ptr<QVSelectShopReservationCountListModel> QVSelectShopReservationCountListModel::modelWithJSON(
    const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVSelectShopReservationCountListModel>();
    if (const auto* list = jqfield::array(object, "shopItemReservations")) {
        for (const auto& entry : *list) {
            // Entries that are not objects are dropped. A missing array gives an empty model, so
            // null means only that the body was not an object.
            if (!entry.is_object()) continue;
            model->shopItemReservations.push_back(
                {jqfield::textOrNumber(entry, "reservationCount"), jqfield::textOrNumber(entry, "shopId")});
        }
    }
    return model;
}

const std::map<std::string, std::string>& QVSelectShopReservationCountListModel::shopItemReservationsMap() {
    // Built once and then kept: rows added to shopItemReservations after the first call do not
    // reach the map.
    if (!map_) {
        map_.emplace();
        for (const auto& entry : shopItemReservations) {
            if (entry.shopId.empty() || entry.reservationCount.empty()) continue;
            (*map_)[entry.shopId] = entry.reservationCount;
        }
    }
    return *map_;
}

void QVSelectShopReservationCountQueryRequest::setSessionId(int64_t sessionId) { countParams().sessionId = sessionId; }
void QVSelectShopReservationCountQueryRequest::setProvinceName(const std::string& name) { countParams().province = name; }
void QVSelectShopReservationCountQueryRequest::setItemId(const std::string& itemId) { countParams().itemId = itemId; }
double QVSelectShopReservationCountQueryRequest::getTimeInterval() { return QVShopRequestUtil::currentMinuteInterval(); }

std::optional<std::string> QVSelectShopReservationCountQueryRequest::classRequestPath() const {
    const auto& p = countParams();
    // %0.f prints the double without decimals, so the last segment is a whole number and requests
    // made within the same minute share one URL.
    return NSStringFormat("xhr/front/mall/shop/list/reservation/count/%lld/%s/%s/%0.f",
                          static_cast<long long>(p.sessionId), QVShopRequestUtil::pathSegment(p.province).c_str(),
                          QVShopRequestUtil::pathSegment(p.itemId).c_str(), getTimeInterval());
}

std::string QVSelectShopReservationCountQueryRequest::baseURLString() const {
    return QVNetConfig::sharedInstance()->getCDNHost();
}
