// The order detail of one order and its two requests:
//
//   GET  /xhr/front/trade/order/detail/get?orderId=
//   POST /xhr/front/trade/order/ops/cancel   {"orderId", "orderStatus"}
//
// Times are milliseconds since 1970 unless said otherwise. A detail whose
// status is missing has kQVOrderStatusUnknown: no payment, no countdown.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQUI/Text/JQComplexTextVOModel.h"
#include "QVNetworking/QVBaseRequest.h"
#include "QVOrder/Models/QVOrderListModel.h"

// Both prices are kept as the server's text and are not parsed here. The detail's mapping creates
// this record only when orderPriceInfo is an object.
class QVOrderOrderPriceInfoModel : public NSObject {
    OBJC_CLASS(QVOrderOrderPriceInfoModel, NSObject)
public:
    std::string realPrice;
    std::string realPriceDesc;
};

class QVOrderPickUpModelInfoModel : public NSObject {
    OBJC_CLASS(QVOrderPickUpModelInfoModel, NSObject)
public:
    std::string pickUpBtnDesc;
    std::string pickUpGuideUrl;
    std::string pickUpCodeViewAlertContent;
    // Parsed by JQComplexTextVOModel when the key is present; otherwise the list stays empty.
    JQComplexTextVOModel::List pickUpDeadLineDesc;
};

// Server-supplied wording for the detail screen. The pointer to it is null when the answer has no
// clientTextCustom object, so a screen must manage without these texts.
class QVOrderClientTextCustomModel : public NSObject {
    OBJC_CLASS(QVOrderClientTextCustomModel, NSObject)
public:
    // Only the map itself is tested to be an object; its values are copied unchecked. Unlike
    // QVOrderListStatusModel there is no lookup method here, so a reader must test that an entry
    // is a string.
    nlohmann::json btnType2DescMap = nlohmann::json::object();
    std::string cancelOrderDialogTip;
    std::shared_ptr<QVOrderPickUpModelInfoModel> pickUpModelInfo;  // only with store pickup
};

class QVOrderStoreInfoTOModel : public NSObject {
    OBJC_CLASS(QVOrderStoreInfoTOModel, NSObject)
public:
    double lat = 0;
    double lng = 0;
    std::string deliveryTag, phone, storeAddress, tenantName, storeId, storeName, storeOpenTimeDesc;
};

// Exists only when the answer has a reservationInfo object; otherwise the detail's pointer to it
// is null.
class QVOrderReservationInfoModel : public NSObject {
    OBJC_CLASS(QVOrderReservationInfoModel, NSObject)
public:
    std::string idCard, name, phone;
};

// The record pointers can each be null after mapping, while the two lists are at worst empty and
// hold no null elements. modelWithJSON does not set systemUptime, so it stays 0 until the receiver
// of the answer records it.
class QVOrderDetailModel : public NSObject {
    OBJC_CLASS(QVOrderDetailModel, NSObject)
public:
    std::shared_ptr<QVOrderClientTextCustomModel> clientTextCustom;
    // A double holds milliseconds exactly up to 2^53, far above a present-day value such as
    // 1700000000000. The order list's createTime is text, so the two are not interchangeable.
    double createTime = 0;
    std::vector<std::shared_ptr<QVOrderListCartItemModel>> orderCartItemList;
    std::vector<std::shared_ptr<QVOrderListCancelStepModel>> orderCancelStepList;
    std::string orderId;
    std::shared_ptr<QVOrderOrderPriceInfoModel> orderPriceInfo;
    std::string payMethodDesc;
    std::string payChannelDesc;
    // Text in spite of its name; it has to be converted before any arithmetic.
    std::string payTimeoutSeconds;
    std::shared_ptr<QVOrderReservationInfoModel> reservationInfo;
    std::string statusDesc;
    std::shared_ptr<QVOrderStoreInfoTOModel> storeInfoTO;
    int64_t payChannel = 0;
    int64_t payMethod = 0;
    int64_t pickUpStatus = 0;
    double pickUpDeadLine = 0;
    // A snapshot from the answer that does not count down by itself; systemUptime is the reference
    // point for the time passed since.
    double remainPayTime = 0;
    int64_t status = kQVOrderStatusUnknown;
    // Client side: the monotonic uptime (seconds) when the answer arrived.
    double systemUptime = 0;

    // Null covers two cases, no custom texts at all or custom texts without a pickup record, so
    // callers need a single test.
    std::shared_ptr<QVOrderPickUpModelInfoModel> pickUpModelInfo() const {
        return clientTextCustom ? clientTextCustom->pickUpModelInfo : nullptr;
    }
    static std::shared_ptr<QVOrderDetailModel> modelWithJSON(const nlohmann::json& json);
};

// The pointer tells whether an answer could be mapped and opResult what the server decided;
// successDesc is filled whatever opResult says.
class QVOrderDetailCancelModel : public NSObject {
    OBJC_CLASS(QVOrderDetailCancelModel, NSObject)
public:
    bool opResult = false;
    std::string successDesc;
    static std::shared_ptr<QVOrderDetailCancelModel> modelWithJSON(const nlohmann::json& json);
};

// orderId must be set before the request is sent, because requestParams reads it at the time of
// the call. An unset id goes out as an empty string.
class QVOrderDetailRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderDetailRequest, QVBaseRequest)
public:
    std::string orderId;
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/detail/get"; }
    // The doubled braces make nlohmann build an object with one pair; single braces would make the
    // array ["orderId", "..."].
    nlohmann::json requestParams() const override { return {{"orderId", orderId}}; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderDetailModel>(); }
};

// Both fields must be set before sending: an untouched orderStatus goes out as 0, which the order
// list reads as awaiting payment.
class QVOrderDetailCancelRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderDetailCancelRequest, QVBaseRequest)
public:
    std::string orderId;
    int64_t orderStatus = 0;
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/ops/cancel"; }
    // orderStatus stays a JSON number: order "42" with status 0 gives
    // {"orderId":"42","orderStatus":0}.
    nlohmann::json requestParams() const override { return {{"orderId", orderId}, {"orderStatus", orderStatus}}; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderDetailCancelModel>(); }
};

// The pickup code of an order: GET /xhr/front/trade/pickupCode/get?orderId=
class QVQRCodeModel : public NSObject {
    OBJC_CLASS(QVQRCodeModel, NSObject)
public:
    // Can be empty even when hasPickUpCode is true, so a test for an empty string does not replace
    // the flag.
    std::string pickUpCode;
    bool hasPickUpCode = false;  // the answer carried a string code
    static std::shared_ptr<QVQRCodeModel> modelWithJSON(const nlohmann::json& json);
};

// Takes the same single parameter as the detail request but has its own path and data type, so the
// code is fetched apart from the detail.
class QVQRCodeRequest : public QVBaseRequest {
    OBJC_CLASS(QVQRCodeRequest, QVBaseRequest)
public:
    std::string orderId;
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/pickupCode/get"; }
    nlohmann::json requestParams() const override { return {{"orderId", orderId}}; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVQRCodeModel>(); }
};
