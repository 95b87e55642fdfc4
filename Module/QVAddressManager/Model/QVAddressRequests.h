// The three calls of the address book: the member's list, create-or-update
// and delete. Fields never set are left out of the parameters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "QVAddressManager/Model/QVAddressModel.h"
#include "QVNetworking/QVBaseRequest.h"

inline const std::string kQVAddressListPath = "/xhr/front/user/address/ship/query";
inline const std::string kQVAddressSavePath = "/xhr/front/user/address/ship/upsert";
inline const std::string kQVAddressDeletePath = "/xhr/front/user/address/ship/delete";

// GET: `type`, and `provinceId` (query) when set; the server then marks the
// addresses it cannot deliver to in that province with `grey`.
class QVAddressListRequest : public QVBaseRequest {
    OBJC_CLASS(QVAddressListRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVAddressListPath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVAddressListModel>(); }
    nlohmann::json modelToJSONObject() const override;

    std::optional<std::string> provinceId;
    int64_t type = 0;
};

// POST: shipAddressId 0 creates, any other id updates that address.
class QVAddressSaveRequest : public QVBaseRequest {
    OBJC_CLASS(QVAddressSaveRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVAddressSavePath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override;

    // Every field from the address through its readers (so the texts go as
    // "" rather than missing) and the member's id.
    void fillFromModel(const QVAddressModel& model, const std::optional<std::string>& userId);

    int32_t shipAddressId = 0;
    std::optional<std::string> name, mobile, provinceId, provinceName, cityId, cityName, districtId, districtName,
        townId, townName, address, userId;
    bool dft = false;
    bool isDefault() const { return dft; }
};

class QVAddressDeleteRequest : public QVBaseRequest {
    OBJC_CLASS(QVAddressDeleteRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return kQVAddressDeletePath; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::dictionary(); }
    nlohmann::json modelToJSONObject() const override { return {{"shipAddressId", shipAddressId}}; }

    int32_t shipAddressId = 0;
};
