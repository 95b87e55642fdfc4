// The records of apply-pay: the batch that won reservation records would
// become (QVApplyPayRequest) and the order made of it
// (QVApplyPayCreateRequest). Fields keep the server's names; a text field
// that is not a string is empty, a number that is missing is 0.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

class QVApplyPayOrderCartItemModel : public NSObject {
    OBJC_CLASS(QVApplyPayOrderCartItemModel, NSObject)
public:
    int64_t count = 0;
    std::string showActualPrice, skuId, skuPicUrl, spuId, spuName, status, storeId, unitName;
    nlohmann::json specValueList;
    static std::shared_ptr<QVApplyPayOrderCartItemModel> modelWithJSON(const nlohmann::json& data);
};

// A goods line inside a store record: the cart line's fields with a numeric
// status. The screens show the batch's own lines, not these.
class QVApplyPayCartItemModel : public NSObject {
    OBJC_CLASS(QVApplyPayCartItemModel, NSObject)
public:
    std::string storeId, unitName, showActualPrice, skuId, spuId, spuName, skuPicUrl;
    nlohmann::json specValueList;
    int64_t count = 0;
    int64_t status = 0;
    static std::shared_ptr<QVApplyPayCartItemModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayStoreInfoModel : public NSObject {
    OBJC_CLASS(QVApplyPayStoreInfoModel, NSObject)
public:
    double lat = 0, lng = 0;
    std::vector<std::shared_ptr<QVApplyPayCartItemModel>> orderCartItemList;  // the store record's own lines
    std::string deliveryTag, phone, storeAddress, tenantName, storeId, storeName, storeOpenTimeDesc;
    static std::shared_ptr<QVApplyPayStoreInfoModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayCartModel : public NSObject {
    OBJC_CLASS(QVApplyPayCartModel, NSObject)
public:
    std::optional<std::vector<std::shared_ptr<QVApplyPayOrderCartItemModel>>> orderCartItemList;
    std::shared_ptr<QVApplyPayStoreInfoModel> storeInfo;
    static std::shared_ptr<QVApplyPayCartModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayPriceModel : public NSObject {
    OBJC_CLASS(QVApplyPayPriceModel, NSObject)
public:
    std::string showActualPrice, itemPrice, freightPrice;
    static std::shared_ptr<QVApplyPayPriceModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayRuleInfoModel : public NSObject {
    OBJC_CLASS(QVApplyPayRuleInfoModel, NSObject)
public:
    std::string title, content;
    static std::shared_ptr<QVApplyPayRuleInfoModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayChannelModel : public NSObject {
    OBJC_CLASS(QVApplyPayChannelModel, NSObject)
public:
    std::string desc;
    bool defaultChannel = false, disabled = false;
    int32_t type = 0;
    static std::shared_ptr<QVApplyPayChannelModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayModel : public NSObject {
    OBJC_CLASS(QVApplyPayModel, NSObject)
public:
    // Absent when the answer had no array there.
    std::optional<std::vector<std::shared_ptr<QVApplyPayCartModel>>> batchPlaceOrderTOList;
    std::vector<std::shared_ptr<QVApplyPayChannelModel>> payChannelList;
    std::shared_ptr<QVApplyPayPriceModel> orderPrice;
    std::shared_ptr<QVApplyPayRuleInfoModel> orderRuleInfo;
    double remainTime = 0;  // milliseconds
    std::optional<std::string> transactionId;  // absent when the answer has no text there
    double systemUptime = 0;  // stamped by the screen when the answer arrives
    nlohmann::json payDialogTip;  // rich-text segments, or null
    static std::shared_ptr<QVApplyPayModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayResultModel : public NSObject {
    OBJC_CLASS(QVApplyPayResultModel, NSObject)
public:
    std::optional<std::string> orderId;
    static std::shared_ptr<QVApplyPayResultModel> modelWithJSON(const nlohmann::json& data);
};

class QVApplyPayRequest : public QVBaseRequest {
    OBJC_CLASS(QVApplyPayRequest, QVBaseRequest)
public:
    std::optional<std::vector<std::string>> reservationRecordIdList;
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/place/batch/get"; }
    nlohmann::json requestParams() const override;
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVApplyPayModel>(); }
};

class QVApplyPayCreateRequest : public QVBaseRequest {
    OBJC_CLASS(QVApplyPayCreateRequest, QVBaseRequest)
public:
    std::optional<std::vector<std::string>> reservationRecordIdList;
    std::optional<std::string> transactionId;
    std::optional<std::string> deliverMethod;
    int64_t payChannel = 0;
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/place/batch/create"; }
    nlohmann::json requestParams() const override;
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVApplyPayResultModel>(); }
};
