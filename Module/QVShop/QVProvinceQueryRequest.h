// POST "/xhr/front/api/geo/province/query" {"lat", "lng"}: the province of
// a coordinate, when the device's reverse geocode gives none.
#pragma once

#include <memory>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

// The reply model, which responseDataMapping below names as the type to read.
struct QVProvinceQueryResultModel {
    std::string provinceName;
    static std::shared_ptr<QVProvinceQueryResultModel> modelWithJSON(const nlohmann::json& object);
};

inline const std::string kQVProvinceQueryPath = "/xhr/front/api/geo/province/query";

// Set lat and lng before starting the request: both begin at 0, which is itself a valid coordinate
// and not a marker for "unset".
class QVProvinceQueryRequest : public QVBaseRequest {
    OBJC_CLASS(QVProvinceQueryRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVProvinceQueryPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVProvinceQueryResultModel>(); }
    // Both coordinates go out as JSON numbers, not as strings.
    nlohmann::json modelToJSONObject() const override { return {{"lat", lat}, {"lng", lng}}; }

    double lat = 0;
    double lng = 0;
};
