/*
 * Converts a detail record to and from JSON and works out how much pay time is left. The countdown
 * rests on an anchor: recordInitialSystemUptime stores the current monotonic time, and leftTime
 * subtracts the time passed since then from countDown. The anchor has to be recorded when the
 * model is shown, or the result is measured from whatever value the JSON carried.
 */
#include "QVReservation/Detail/QVReservationDetailModel.h"

#include "Dispatch/KVClock.h"
#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVReservationDetailModel);

using namespace qvreservation;

int64_t QVReservationDetailModel::systemUptimeMs() { return static_cast<int64_t>(KVClock::monotonicNow() * 1000.0); }

// With countDown 60000, an anchor of 5000 and a clock at 15000 this gives 50000 ms. There is no
// clamp, so the result turns negative once the pay time has run out.
int64_t QVReservationDetailModel::leftTime() const { return initialSystemUptime + countDown - systemUptimeMs(); }

void QVReservationDetailModel::recordInitialSystemUptime() { initialSystemUptime = systemUptimeMs(); }

std::shared_ptr<QVReservationDetailModel> QVReservationDetailModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReservationDetailModel>();
    m->reservationId = jqfield::integer(o, "reservationId");
    m->sessionId = jqfield::integer(o, "sessionId");
    m->status = jqfield::integer(o, "status");
    m->desc = jqfield::optTextOrNumber(o, "desc");
    m->lotteryTime = jqfield::integer(o, "lotteryTime");
    m->orderId = jqfield::optTextOrNumber(o, "orderId");
    m->countDown = jqfield::integer(o, "countDown");
    // Entries that yield no item model are dropped, so the parsed list holds no null pointer and
    // toJSON can dereference its items directly.
    for (const auto& item : array(o, "itemVOList"))
        if (auto i = QVItemModel::modelWithJSON(item)) m->itemVOList.push_back(i);
    m->shopVO = QVReservationShopInfo::fromJSON(object(o, "shopVO"));
    m->sharePic = jqfield::optTextOrNumber(o, "sharePic");
    m->cacheValidTime = jqfield::integer(o, "cacheValidTime");
    m->initialSystemUptime = jqfield::integer(o, "initialSystemUptime");
    m->countdownInSeconds = jqfield::integer(o, "countdownInSeconds");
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
