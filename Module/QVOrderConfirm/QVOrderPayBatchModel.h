// The records of the checkout: the compose answer (QVOrderPayBatchRequest)
// and the submit answer (QVOrderPayCreateRequest), with their parts. Text
// fields that are not strings are empty; missing numbers are 0.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"

// A goods line inside one store's list, with its status as a number. It is the only goods type
// QVOrderPayCell::customCell accepts; the whole order's line below is a separate class, not a
// subclass, so a cast between the two gives null.
class QVOrderPayBatchCartItemModel : public NSObject {
    OBJC_CLASS(QVOrderPayBatchCartItemModel, NSObject)
public:
    // fillCartLine assigns these by name for both goods classes, so renaming one means changing
    // the template and the other class too.
    std::string storeId, unitName, showActualPrice, skuId, spuId, spuName, skuPicUrl;
    // The server's array as it came, or JSON null when none was sent; check is_array before
    // indexing.
    nlohmann::json specValueList;
    int64_t count = 0;
    int64_t status = 0;
    static std::shared_ptr<QVOrderPayBatchCartItemModel> modelWithJSON(const nlohmann::json& data);
};

// A goods line of the whole order: a store's line with the status as text.
class QVOrderPayCartItemModel : public NSObject {
    OBJC_CLASS(QVOrderPayCartItemModel, NSObject)
public:
    // The same names as in the store's line, as fillCartLine requires.
    std::string storeId, unitName, showActualPrice, skuId, spuId, spuName, skuPicUrl;
    nlohmann::json specValueList;
    int64_t count = 0;
    std::string status;
    static std::shared_ptr<QVOrderPayCartItemModel> modelWithJSON(const nlohmann::json& data);
};

// A store with its own goods. It feeds both the header row, which shows storeName, and the foot
// row, which shows the tag and address and hands the whole record to the map.
class QVOrderPayBatchStoreInfoModel : public NSObject {
    OBJC_CLASS(QVOrderPayBatchStoreInfoModel, NSObject)
public:
    double lat = 0, lng = 0;
    // Holds no null pointers after parsing, but may be empty.
    std::vector<std::shared_ptr<QVOrderPayBatchCartItemModel>> orderCartItemList;
    std::string deliveryTag, phone, storeAddress, tenantName, storeId, storeName, storeOpenTimeDesc;
    std::optional<std::string> provinceId;  // only when the server sent a text
    static std::shared_ptr<QVOrderPayBatchStoreInfoModel> modelWithJSON(const nlohmann::json& data);
};

// Prices stay the texts the server sent: the rows show them unchanged and nothing here calculates
// with them. A missing one of the last three is an empty text.
class QVOrderPayBatchPriceModel : public NSObject {
    OBJC_CLASS(QVOrderPayBatchPriceModel, NSObject)
public:
    std::optional<std::string> showActualPrice;
    std::string itemPrice, freightPrice, deductFreightPrice;
    static std::shared_ptr<QVOrderPayBatchPriceModel> modelWithJSON(const nlohmann::json& data);
};

// The delivery address of the order. When the answer has none, QVOrderPayBatchModel::userAddress
// is null and the address row asks for one to be added.
class QVOrderPayBatchAddressModel : public NSObject {
    OBJC_CLASS(QVOrderPayBatchAddressModel, NSObject)
public:
    std::optional<int64_t> shipAddressId;  // only when the server sent a number
    std::string fullAddress, name, mobile;
    static std::shared_ptr<QVOrderPayBatchAddressModel> modelWithJSON(const nlohmann::json& data);
};

// What the order allows about invoices, with the invoice data kept as raw JSON. toJSON gives it
// back for use outside this record.
class QVOrderPayBatchInvioceModel : public NSObject {
    OBJC_CLASS(QVOrderPayBatchInvioceModel, NSObject)
public:
    bool invoiceEnable = false, editEnable = false, emailEnable = false;
    // JSON null unless the server sent an object.
    nlohmann::json normalInvoiceVO, addTaxInvoiceVO;
    bool isInvoiceEnable() const { return invoiceEnable; }
    nlohmann::json toJSON() const;
    static std::shared_ptr<QVOrderPayBatchInvioceModel> modelWithJSON(const nlohmann::json& data);
};

// An element of payChannelList or deliverMethodList.
class QVOrderPayChannelModel : public NSObject {
    OBJC_CLASS(QVOrderPayChannelModel, NSObject)
public:
    std::optional<std::string> desc;
    int64_t type = 0;
    static std::shared_ptr<QVOrderPayChannelModel> modelWithJSON(const nlohmann::json& data);
};

// A way of receiving the goods. Its type is what the delivery row puts in the option's tag,
// compares with the order's deliverMethod and reports on a tap.
class QVOrderDeliverMethodModel : public NSObject {
    OBJC_CLASS(QVOrderDeliverMethodModel, NSObject)
public:
    std::optional<std::string> desc;
    int64_t type = 0;
    static std::shared_ptr<QVOrderDeliverMethodModel> modelWithJSON(const nlohmann::json& data);
};

// The pick-up city with its province. Texts that were not sent are empty, and toJSON writes all
// four keys regardless.
class QVPickUpAdrressModel : public NSObject {
    OBJC_CLASS(QVPickUpAdrressModel, NSObject)
public:
    std::string provinceId, cityId, provinceName, cityName;
    nlohmann::json toJSON() const;
    static std::shared_ptr<QVPickUpAdrressModel> modelWithJSON(const nlohmann::json& data);
};

// Two id lists and a flag from the compose answer; list elements that are not numbers are dropped
// on reading.
class QVComposeControllerModel : public NSObject {
    OBJC_CLASS(QVComposeControllerModel, NSObject)
public:
    std::vector<int64_t> addressList, cityList;
    int64_t selectAddressFlag = 0;
    static std::shared_ptr<QVComposeControllerModel> modelWithJSON(const nlohmann::json& data);
};

// The whole compose answer. Its pointer members are null and its optional lists unset when the
// server left the part out, so each needs a check before use; the plain numbers and texts fall
// back to 0 and empty.
class QVOrderPayBatchModel : public NSObject {
    OBJC_CLASS(QVOrderPayBatchModel, NSObject)
public:
    std::vector<std::shared_ptr<QVOrderPayCartItemModel>> orderCartItemList;
    // Unset means no array was sent; an engaged empty vector means the server sent an empty one.
    std::optional<std::vector<std::shared_ptr<QVOrderPayBatchStoreInfoModel>>> storeList;
    std::shared_ptr<QVOrderPayBatchPriceModel> orderPrice;
    double remainTime = 0;
    int64_t deliverMethod = 0;
    std::string transactionId;
    // Not read from the answer: modelWithJSON leaves it at 0, so a value has to be assigned by
    // whoever needs it.
    double systemUptime = 0;
    std::shared_ptr<QVOrderPayBatchAddressModel> userAddress;
    std::shared_ptr<QVOrderPayBatchInvioceModel> invoiceInitVO;
    std::optional<std::vector<std::shared_ptr<QVOrderPayChannelModel>>> payChannelList;
    // When this is unset or empty, the delivery row offers its own two default methods.
    std::optional<std::vector<std::shared_ptr<QVOrderDeliverMethodModel>>> deliverMethodList;
    // Keyed by the server's own object keys, taken as text. Use find, since operator[] would
    // insert a null price for an unknown key.
    std::map<std::string, std::shared_ptr<QVOrderPayBatchPriceModel>> orderPriceMap;
    std::shared_ptr<QVPickUpAdrressModel> selfPickUpSite;
    std::shared_ptr<QVComposeControllerModel> composeController;
    static std::shared_ptr<QVOrderPayBatchModel> modelWithJSON(const nlohmann::json& data);
};

// The submit answer. orderId is unset unless it came as a string.
class QVOrderPayResultModel : public NSObject {
    OBJC_CLASS(QVOrderPayResultModel, NSObject)
public:
    std::optional<std::string> orderId;
    // The raw array, or JSON null when there was none.
    nlohmann::json orderIdList;
    static std::shared_ptr<QVOrderPayResultModel> modelWithJSON(const nlohmann::json& data);
};

// Both checkout requests are protected: they send "QV-BIZID" when there is a
// business id, then the key image's digest as "QV-Info", and their body holds
// the plain parameters with the same parameters' JSON text encrypted under
// the request key in "encryptParams" (left out when no key is at hand).
class QVOrderPayBaseRequest : public QVBaseRequest {
    OBJC_CLASS(QVOrderPayBaseRequest, QVBaseRequest)
public:
    // The unset optionals here are left out of the body altogether. An engaged JSON null is
    // different: it is sent as null.
    std::optional<nlohmann::json> itemList;
    std::optional<std::string> bizId;
    std::optional<nlohmann::json> selfPickUpSite;
    // Always sent, so 0 goes out until updateDeliveryMethod is called; in the delivery row's
    // defaults, 0 is store pick-up.
    int64_t deliverMethod = 0;
    std::optional<nlohmann::json> addressInfo;
    void updateDeliveryMethod(int64_t method) { deliverMethod = method; }
    std::optional<std::string> requestType() const override { return "POST"; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
    HTTPHeaderFields requestHeader() const override;
    nlohmann::json requestParams() const override;

protected:
    // The parameters before encryption.
    virtual nlohmann::json plainParams() const;
};

// Asks the server to compose the order. It adds no fields to the base body, and its data is parsed
// into a QVOrderPayBatchModel.
class QVOrderPayBatchRequest : public QVOrderPayBaseRequest {
    OBJC_CLASS(QVOrderPayBatchRequest, QVOrderPayBaseRequest)
public:
    // Only a text id is taken; anything else leaves the address as it was.
    void updateAddressId(const nlohmann::json& value);
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/standard/compose"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderPayBatchModel>(); }
};

// Submits the order. It extends plainParams with its own fields, and its data is parsed into a
// QVOrderPayResultModel.
class QVOrderPayCreateRequest : public QVOrderPayBaseRequest {
    OBJC_CLASS(QVOrderPayCreateRequest, QVOrderPayBaseRequest)
public:
    std::optional<std::string> transactionId;
    std::optional<nlohmann::json> invoiceSubmitDTO;
    // Sent even when never set, as 0, unlike the two optionals above.
    int64_t payChannel = 0;
    // Not an override: the compose request's method of this name ignores anything but text, while
    // this one stores whatever JSON it gets, null and numbers included.
    void updateAddressId(const nlohmann::json& value) { addressInfo = nlohmann::json{{"shipAddressId", value}}; }
    void updatePayChannel(int64_t channel) { payChannel = channel; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/trade/order/standard/submit"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVOrderPayResultModel>(); }

protected:
    nlohmann::json plainParams() const override;
};
