/*
 * Turns a page of reservation records into an object and back to JSON, and joins record lists
 * without repeats. Parsing sends its records through the same merge that the controller uses to
 * append pages, so one rule on duplicates holds within a page and across pages.
 */
#include "QVReservation/Records/QVReservationListVO.h"

#include <unordered_set>

#include "JQFoundation/JQJSONField.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVReservationListVO);

using namespace qvreservation;

void QVReservationMergeRecords(QVReserveListItems& shown, const QVReserveListItems& incoming) {
    std::unordered_set<int64_t> ids;
    for (const auto& record : shown) ids.insert(record->reservationId);
    // insert() reports whether the id was new, so the first occurrence wins: ids 11, 12 joined
    // with 12, 13, 13 give 11, 12, 13. Null entries are skipped in the incoming list only; the
    // shown list must hold none.
    for (const auto& record : incoming)
        if (record && ids.insert(record->reservationId).second) shown.push_back(record);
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
    // These keys must match those in modelWithJSON(), which reads the cached page back; a key
    // changed on one side alone would lose its value in the cache.
    return {{"hasMore", hasMore}, {"reservationItemVOS", records}, {"validTime", validTime},
            {"showAfterTime", showAfterTime}};
}
