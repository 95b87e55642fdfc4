// One page of the reservation records, the `data` of both records queries:
// the records in the server's order, whether the server holds more, until
// when a cached copy may answer first-page loads, and the cut-off that splits
// a first page into the part shown at once and a part revealed on demand.
//
// Mapping keeps one record per session and item (a repeated pair keeps its
// first place and the newest record's content, by reservation time, then
// id) and at most kQVReservationListRecordsLimit records, so a server that
// repeats records or pages never shows a reservation twice.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVReservation/IndexList/QVReserveListItemModel.h"
#include "Runtime/Runtime.h"

inline constexpr size_t kQVReservationListRecordsLimit = 1000;

using QVReserveListItems = std::vector<std::shared_ptr<QVReserveListItemModel>>;

class QVReservationListVO : public NSObject {
    OBJC_CLASS(QVReservationListVO, NSObject)
public:
    bool hasMore = false;
    QVReserveListItems reservationItemVOS;
    int64_t validTime = 0;      // ms since 1970
    int64_t showAfterTime = 0;  // ms since 1970; 0: no split

    // nullptr when the value is not an object.
    static std::shared_ptr<QVReservationListVO> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};

// Appends `incoming` to `shown` keeping one record per session and item: a
// record of a pair already shown replaces it in place when it is newer and
// is dropped otherwise. The result stays within the records limit.
void QVReservationMergeRecords(QVReserveListItems& shown, const QVReserveListItems& incoming);
