// One page of the reservation records, the `data` of both records queries:
// the records in the server's order, whether the server holds more, until
// when a cached copy may answer first-page loads, and the cut-off that splits
// a first page into the part shown at once and a part revealed on demand.
//
// Records keep the server's order. A record the server repeats (the same
// reservation id, on one page or on a later one) is listed once, where it
// first came; distinct reservations are never merged, whatever their
// session, item or start time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVReservation/IndexList/QVReserveListItemModel.h"
#include "Runtime/Runtime.h"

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

// Appends `incoming` to `shown` in order, leaving out the records whose
// reservation id is already listed.
void QVReservationMergeRecords(QVReserveListItems& shown, const QVReserveListItems& incoming);
