// One reservation record as the detail query answers it, plus the two local
// fields of its pay countdown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVReservation/Common/QVItemModel.h"
#include "QVReservation/Common/QVReservationShopInfo.h"
#include "Runtime/Runtime.h"

// Record statuses, in the detail and in the record list alike.
enum : int64_t {
    kQVReservationWaiting = 0,
    kQVReservationLost = 1,
    kQVReservationWonToPay = 2,
    kQVReservationOrdered = 3,
    kQVReservationWonExpired = 4,
};

class QVReservationDetailModel : public NSObject {
    OBJC_CLASS(QVReservationDetailModel, NSObject)
public:
    int64_t reservationId = 0;
    int64_t sessionId = 0;
    int64_t status = 0;
    std::optional<std::string> desc;
    int64_t lotteryTime = 0;  // ms since 1970
    std::optional<std::string> orderId;
    int64_t countDown = 0;  // ms of pay time left when the detail was produced
    std::vector<std::shared_ptr<QVItemModel>> itemVOList;
    std::shared_ptr<QVReservationShopInfo> shopVO;
    std::optional<std::string> sharePic;
    int64_t cacheValidTime = 0;  // ms since 1970
    // Local: monotonic ms when the model was last shown, and the whole
    // seconds left that the status card shows.
    int64_t initialSystemUptime = 0;
    int64_t countdownInSeconds = 0;

    // Pay time left in ms, counted on the monotonic clock from the moment
    // the model was shown.
    int64_t leftTime() const;
    void recordInitialSystemUptime();
    static int64_t systemUptimeMs();

    static std::shared_ptr<QVReservationDetailModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json toJSON() const;
};
