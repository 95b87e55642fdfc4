#include "QVReservation/Records/QVReservationListVO.h"

#include <map>
#include <utility>

#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVReservationListVO);

using namespace qvreservation;

namespace {

using RecordKey = std::pair<int64_t, std::string>;

RecordKey keyOf(const QVReserveListItemModel& record) { return {record.sessionKey(), record.itemId.value_or("")}; }

bool isNewer(const QVReserveListItemModel& a, const QVReserveListItemModel& b) {
    if (a.reservationTime != b.reservationTime) return a.reservationTime > b.reservationTime;
    return a.reservationId > b.reservationId;
}

}  // namespace

void QVReservationMergeRecords(QVReserveListItems& shown, const QVReserveListItems& incoming) {
    std::map<RecordKey, size_t> index;
    for (size_t i = 0; i < shown.size(); ++i) index.emplace(keyOf(*shown[i]), i);
    for (const auto& record : incoming) {
        if (!record) continue;
        auto [it, fresh] = index.emplace(keyOf(*record), shown.size());
        if (fresh) {
            if (shown.size() >= kQVReservationListRecordsLimit) {
                index.erase(it);
                continue;
            }
            shown.push_back(record);
        } else if (isNewer(*record, *shown[it->second])) {
            shown[it->second] = record;
        }
    }
}

std::shared_ptr<QVReservationListVO> QVReservationListVO::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto page = std::make_shared<QVReservationListVO>();
    page->hasMore = jqfield::boolean(o, "hasMore");
    page->validTime = jqfield::integer(o, "validTime");
    page->showAfterTime = jqfield::integer(o, "showAfterTime");
    QVReserveListItems records;
    for (const auto& entry : array(o, "reservationItemVOS"))
        if (auto record = QVReserveListItemModel::modelWithJSON(entry)) records.push_back(record);
    QVReservationMergeRecords(page->reservationItemVOS, records);
    return page;
}

nlohmann::json QVReservationListVO::toJSON() const {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& record : reservationItemVOS) records.push_back(record->toJSON());
    return {{"hasMore", hasMore}, {"reservationItemVOS", records}, {"validTime", validTime},
            {"showAfterTime", showAfterTime}};
}
