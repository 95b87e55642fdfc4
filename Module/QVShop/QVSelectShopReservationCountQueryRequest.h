// How many members reserved the item at each shop of a province in one
// session, from the CDN (the path changes every minute).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "QVNetworking/QVBaseRequest.h"

struct QVShopReservationCountModel {
    std::string reservationCount;  // shown as it is
    std::string shopId;
};

class QVSelectShopReservationCountListModel {
public:
    std::vector<QVShopReservationCountModel> shopItemReservations;
    // Shop id -> count, made on first use (entries lacking either value are
    // skipped; a later entry for the same shop wins).
    const std::map<std::string, std::string>& shopItemReservationsMap();

    static std::shared_ptr<QVSelectShopReservationCountListModel> modelWithJSON(const nlohmann::json& object);

private:
    std::optional<std::map<std::string, std::string>> map_;
};

class QVSelectShopReservationCountQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVSelectShopReservationCountQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override;
    std::string baseURLString() const override;
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVSelectShopReservationCountListModel>(); }

    static void setSessionId(int64_t sessionId);
    static void setProvinceName(const std::string& provinceName);
    static void setItemId(const std::string& itemId);
    // The current minute in milliseconds since 1970.
    static double getTimeInterval();
};
