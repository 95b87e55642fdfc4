// The order list's server call and the models of its answer: one page of
// orders, each with its status record, goods lines and cancellation steps.
// The goods-line and cancel-step models are also the order detail's.
//
//   GET /xhr/front/trade/order/list/get?lastOrderId=&size=
//
// An order whose status record (or its number) is missing reads as status 0
// (awaiting payment) with an empty status text and no button titles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

inline constexpr int64_t kQVOrderStatusUnknown = -1;

// One goods line.
class QVOrderListCartItemModel : public NSObject {
    OBJC_CLASS(QVOrderListCartItemModel, NSObject)
public:
    std::string skuId;
    std::string spuId;
    std::string spuName;
    std::string skuPicUrl;
    nlohmann::json specValueList = nlohmann::json::array();
    std::string showActualPrice;
    int64_t count = 0;
    static std::shared_ptr<QVOrderListCartItemModel> modelWithJSON(const nlohmann::json& json);
};

// One step of a cancellation's progress.
class QVOrderListCancelStepModel : public NSObject {
    OBJC_CLASS(QVOrderListCancelStepModel, NSObject)
public:
    std::string createTime;
    std::string detailMsg;
    static std::shared_ptr<QVOrderListCancelStepModel> modelWithJSON(const nlohmann::json& json);
    // The steps of a JSON array (non-objects skipped), and back: route
    // parameters carry them as JSON.
    static std::vector<std::shared_ptr<QVOrderListCancelStepModel>> listWithJSON(const nlohmann::json& json);
    static nlohmann::json JSONWithList(const std::vector<std::shared_ptr<QVOrderListCancelStepModel>>& steps);
};

// The status record: its code, the text to show and the button titles by
// button type ("2", "5", "6" ...).
class QVOrderListStatusModel : public NSObject {
    OBJC_CLASS(QVOrderListStatusModel, NSObject)
public:
    int64_t status = 0;
    std::string statusDesc;
    nlohmann::json btnType2DescMap = nlohmann::json::object();
    static std::shared_ptr<QVOrderListStatusModel> modelWithJSON(const nlohmann::json& json);
    // The title for a button type; "" when the map has no text for it.
    std::string buttonTitle(int64_t buttonType) const;
};

// One order.
class QVOrderListItemModel : public NSObject {
    OBJC_CLASS(QVOrderListItemModel, NSObject)
public:
    std::string orderId;
    bool hasOrderId = false;  // the server sent a string id
    int64_t payChannel = 0;
    int64_t remainPayTime = 0;  // ms left to pay when the page was answered
    std::string pickUpDeadLine;
    std::string showActualPrice;
    int64_t skuCount = 0;
    std::shared_ptr<QVOrderListStatusModel> status;  // never null after mapping
    std::vector<std::shared_ptr<QVOrderListCartItemModel>> orderCartItemList;
    std::vector<std::shared_ptr<QVOrderListCancelStepModel>> orderCancelStepList;
    std::string createTime;
    // Client side: the monotonic uptime (seconds) when the page arrived.
    double systemUptime = 0;

    int64_t statusCode() const { return status ? status->status : 0; }
    static std::shared_ptr<QVOrderListItemModel> modelWithJSON(const nlohmann::json& json);
};

// One page.
class QVOrderListModel : public NSObject {
    OBJC_CLASS(QVOrderListModel, NSObject)
public:
    std::vector<std::shared_ptr<QVOrderListItemModel>> orderList;
    bool hasMore = false;
    static std::shared_ptr<QVOrderListModel> modelWithJSON(const nlohmann::json& json);
};

class QVOrderListRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderListRequest, QVBaseRequest)
public:
    std::string lastOrderId;
    int64_t size = 20;
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/list/get"; }
    bool needSecurityPolicy() const override { return true; }
    nlohmann::json requestParams() const override { return {{"lastOrderId", lastOrderId}, {"size", size}}; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderListModel>(); }
};
