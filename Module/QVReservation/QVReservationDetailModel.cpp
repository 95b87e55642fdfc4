#include "QVReservation/QVReservationDetailModel.h"

#include "Dispatch/KVClock.h"
#include "QVReservation/QVReservationJSON.h"

OBJC_REGISTER(QVReservationDetailModel);

using namespace qvreservation;

int64_t QVReservationDetailModel::systemUptimeMs() { return static_cast<int64_t>(KVClock::monotonicNow() * 1000.0); }

int64_t QVReservationDetailModel::leftTime() const { return initialSystemUptime + countDown - systemUptimeMs(); }

void QVReservationDetailModel::recordInitialSystemUptime() { initialSystemUptime = systemUptimeMs(); }

std::shared_ptr<QVReservationDetailModel> QVReservationDetailModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationDetailModel>();
    m->reservationId = int64(o, "reservationId");
    m->sessionId = int64(o, "sessionId");
    m->status = int64(o, "status");
    m->desc = str(o, "desc");
    m->lotteryTime = int64(o, "lotteryTime");
    m->orderId = str(o, "orderId");
    m->countDown = int64(o, "countDown");
    for (const auto& item : array(o, "itemVOList"))
        if (auto i = QVItemModel::modelWithJSON(item)) m->itemVOList.push_back(i);
    m->shopVO = QVReservationShopInfo::fromJSON(object(o, "shopVO"));
    m->sharePic = str(o, "sharePic");
    m->cacheValidTime = int64(o, "cacheValidTime");
    m->initialSystemUptime = int64(o, "initialSystemUptime");
    m->countdownInSeconds = int64(o, "countdownInSeconds");
    return m;
}

nlohmann::json QVReservationDetailModel::toJSON() const {
    nlohmann::json o = nlohmann::json::object();
    o["reservationId"] = reservationId;
    o["sessionId"] = sessionId;
    o["status"] = status;
    put(o, "desc", desc);
    o["lotteryTime"] = lotteryTime;
    put(o, "orderId", orderId);
    o["countDown"] = countDown;
    nlohmann::json items = nlohmann::json::array();
    for (const auto& i : itemVOList) items.push_back(i->toJSON());
    o["itemVOList"] = items;
    if (shopVO) o["shopVO"] = shopVO->toJSON();
    put(o, "sharePic", sharePic);
    o["cacheValidTime"] = cacheValidTime;
    o["initialSystemUptime"] = initialSystemUptime;
    o["countdownInSeconds"] = countdownInSeconds;
    return o;
}
