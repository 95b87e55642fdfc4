/*
 * Turns the checkout's JSON answers into records and builds the headers and bodies of its two
 * requests. Every modelWithJSON here answers null for input that is not an object, and a parent
 * hands its nested parts over through objectOrNull, so a missing or mistyped part ends as a null
 * pointer instead of failing the whole answer. List elements that are not objects are dropped in
 * the same way. On the sending side requestParams calls the virtual plainParams, encrypts its text
 * and adds the result to the same body; a request with more fields therefore overrides plainParams
 * only.
 */
#include "QVOrderConfirm/QVOrderPayBatchModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVOrderConfirm/QVOrderModelFill.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVSafeBase.h"

namespace {
// The key image the protected requests derive their key from.
constexpr const char* kQVOrderKeyImageName = "qvinfo";
}  // namespace

OBJC_REGISTER(QVOrderPayBatchCartItemModel);
OBJC_REGISTER(QVOrderPayCartItemModel);
OBJC_REGISTER(QVOrderPayBatchStoreInfoModel);
OBJC_REGISTER(QVOrderPayBatchPriceModel);
OBJC_REGISTER(QVOrderPayBatchAddressModel);
OBJC_REGISTER(QVOrderPayBatchInvioceModel);
OBJC_REGISTER(QVOrderPayChannelModel);
OBJC_REGISTER(QVOrderDeliverMethodModel);
OBJC_REGISTER(QVPickUpAdrressModel);
OBJC_REGISTER(QVComposeControllerModel);
OBJC_REGISTER(QVOrderPayBatchModel);
OBJC_REGISTER(QVOrderPayResultModel);
OBJC_REGISTER(QVOrderPayBaseRequest);
OBJC_REGISTER(QVOrderPayBatchRequest);
OBJC_REGISTER(QVOrderPayCreateRequest);

namespace {

// Keeps "missing or not a string" (nullopt) apart from "sent as an empty string" (an engaged empty
// text). On JSON that is not an object, find gives end(), so that case is nullopt too.
std::optional<std::string> optionalText(const nlohmann::json& d, const char* key) {
    auto it = d.find(key);
    if (it == d.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Answers JSON null for a missing key or a value of another type. Passed on to a modelWithJSON,
// that null fails its is_object check and becomes a null pointer.
nlohmann::json objectOrNull(const nlohmann::json& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->is_object() ? *it : nlohmann::json();
}

// Reads a list of numbers and skips elements of other types, so the result can be shorter than the
// JSON list and positions need not match: [7, "8", 9] gives {7, 9}.
std::vector<int64_t> numbers(const nlohmann::json& d, const char* key) {
    std::vector<int64_t> out;
    // The unsigned test has to come before the integer test, because nlohmann's is_number_integer
    // is true for unsigned values as well and would take them first.
    if (const auto* list = jqfield::array(d, key))
        for (const auto& v : *list)
            if (v.is_number_unsigned()) out.push_back(jqfield::clampToInt64(static_cast<double>(v.get<uint64_t>())));
            else if (v.is_number_integer()) out.push_back(v.get<int64_t>());
            else if (v.is_number_float()) out.push_back(jqfield::clampToInt64(v.get<double>()));
    return out;
}

}  // namespace

std::shared_ptr<QVOrderPayBatchCartItemModel> QVOrderPayBatchCartItemModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayBatchCartItemModel>();
    // The shared filler assigns by member name, so this class and QVOrderPayCartItemModel must
    // keep the same names for the common fields. Only status is read apart, as its type differs
    // between the two.
    qvordermodel::fillCartLine(*m, d);
    m->status = jqfield::integer(d, "status");
    return m;
}

std::shared_ptr<QVOrderPayCartItemModel> QVOrderPayCartItemModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayCartItemModel>();
    qvordermodel::fillCartLine(*m, d);
    // Text here, whereas the store's line reads the same key as an integer.
    m->status = jqfield::text(d, "status");
    return m;
}

std::shared_ptr<QVOrderPayBatchStoreInfoModel> QVOrderPayBatchStoreInfoModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayBatchStoreInfoModel>();
    qvordermodel::fillStore(*m, d);
    // Goods that are not objects are left out, so the list holds no null pointers and callers can
    // dereference its elements.
    if (const auto* list = jqfield::array(d, "orderCartItemList"))
        for (const auto& e : *list)
            if (auto item = QVOrderPayBatchCartItemModel::modelWithJSON(e)) m->orderCartItemList.push_back(item);
    m->provinceId = optionalText(d, "provinceId");
    return m;
}

std::shared_ptr<QVOrderPayBatchPriceModel> QVOrderPayBatchPriceModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayBatchPriceModel>();
    // Optional, unlike the three prices below, so that a price which was not sent can be told from
    // an empty one.
    m->showActualPrice = optionalText(d, "showActualPrice");
    m->itemPrice = jqfield::text(d, "itemPrice");
    m->freightPrice = jqfield::text(d, "freightPrice");
    m->deductFreightPrice = jqfield::text(d, "deductFreightPrice");
    return m;
}

std::shared_ptr<QVOrderPayBatchAddressModel> QVOrderPayBatchAddressModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayBatchAddressModel>();
    // Accepts integers only. An id sent as a string or with a fraction leaves shipAddressId unset,
    // not 0, so "no id" cannot be confused with a real id of 0.
    if (auto it = d.find("shipAddressId"); it != d.end() && it->is_number_integer()) m->shipAddressId = it->get<int64_t>();
    m->fullAddress = jqfield::text(d, "fullAddress");
    m->name = jqfield::text(d, "name");
    m->mobile = jqfield::text(d, "mobile");
    return m;
}

std::shared_ptr<QVOrderPayBatchInvioceModel> QVOrderPayBatchInvioceModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayBatchInvioceModel>();
    m->invoiceEnable = jqfield::boolean(d, "invoiceEnable");
    m->editEnable = jqfield::boolean(d, "editEnable");
    m->emailEnable = jqfield::boolean(d, "emailEnable");
    // Both invoice parts are kept as raw JSON objects and not parsed into records, so toJSON can
    // give them back with all their keys.
    m->normalInvoiceVO = objectOrNull(d, "normalInvoiceVO");
    m->addTaxInvoiceVO = objectOrNull(d, "addTaxInvoiceVO");
    return m;
}

// Writes back what modelWithJSON read. The three flags are always present; an invoice part that is
// null is left out, so the receiver sees a missing key and not a null value.
nlohmann::json QVOrderPayBatchInvioceModel::toJSON() const {
    nlohmann::json out = {{"invoiceEnable", invoiceEnable}, {"editEnable", editEnable}, {"emailEnable", emailEnable}};
    if (!normalInvoiceVO.is_null()) out["normalInvoiceVO"] = normalInvoiceVO;
    if (!addTaxInvoiceVO.is_null()) out["addTaxInvoiceVO"] = addTaxInvoiceVO;
    return out;
}

std::shared_ptr<QVOrderPayChannelModel> QVOrderPayChannelModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayChannelModel>();
    m->desc = optionalText(d, "desc");
    m->type = jqfield::integer(d, "type");
    return m;
}

std::shared_ptr<QVOrderDeliverMethodModel> QVOrderDeliverMethodModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderDeliverMethodModel>();
    m->desc = optionalText(d, "desc");
    m->type = jqfield::integer(d, "type");
    return m;
}

std::shared_ptr<QVPickUpAdrressModel> QVPickUpAdrressModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVPickUpAdrressModel>();
    m->provinceId = jqfield::text(d, "provinceId");
    m->cityId = jqfield::text(d, "cityId");
    m->provinceName = jqfield::text(d, "provinceName");
    m->cityName = jqfield::text(d, "cityName");
    return m;
}

// Uses the same four keys modelWithJSON reads, so the result parses back into an equal record.
// Empty texts are written too.
nlohmann::json QVPickUpAdrressModel::toJSON() const {
    return {{"provinceId", provinceId}, {"cityId", cityId}, {"provinceName", provinceName}, {"cityName", cityName}};
}

std::shared_ptr<QVComposeControllerModel> QVComposeControllerModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVComposeControllerModel>();
    m->addressList = numbers(d, "addressList");
    m->cityList = numbers(d, "cityList");
    m->selectAddressFlag = jqfield::integer(d, "selectAddressFlag");
    return m;
}

std::shared_ptr<QVOrderPayBatchModel> QVOrderPayBatchModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayBatchModel>();
    // The whole order's goods use the text-status line type; the goods inside each store use the
    // other one.
    if (const auto* list = jqfield::array(d, "orderCartItemList"))
        for (const auto& e : *list)
            if (auto item = QVOrderPayCartItemModel::modelWithJSON(e)) m->orderCartItemList.push_back(item);
    if (const auto* list = jqfield::array(d, "storeList")) {
        // Engages the optional before filling it. A storeList of [] therefore gives an empty
        // vector, while a missing key or another type leaves nullopt. payChannelList and
        // deliverMethodList follow the same rule.
        m->storeList.emplace();
        for (const auto& e : *list)
            if (auto store = QVOrderPayBatchStoreInfoModel::modelWithJSON(e)) m->storeList->push_back(store);
    }
    // objectOrNull plus the null check in modelWithJSON make this pointer null when the part is
    // absent, so users must test it before reading. The same goes for the address, invoice,
    // pick-up and compose parts below.
    m->orderPrice = QVOrderPayBatchPriceModel::modelWithJSON(objectOrNull(d, "orderPrice"));
    m->remainTime = jqfield::real(d, "remainTime");
    m->deliverMethod = jqfield::integer(d, "deliverMethod");
    m->transactionId = jqfield::text(d, "transactionId");
    m->userAddress = QVOrderPayBatchAddressModel::modelWithJSON(objectOrNull(d, "userAddress"));
    m->invoiceInitVO = QVOrderPayBatchInvioceModel::modelWithJSON(objectOrNull(d, "invoiceInitVO"));
    if (const auto* list = jqfield::array(d, "payChannelList")) {
        m->payChannelList.emplace();
        for (const auto& e : *list)
            if (auto channel = QVOrderPayChannelModel::modelWithJSON(e)) m->payChannelList->push_back(channel);
    }
    if (const auto* list = jqfield::array(d, "deliverMethodList")) {
        m->deliverMethodList.emplace();
        for (const auto& e : *list)
            if (auto method = QVOrderDeliverMethodModel::modelWithJSON(e)) m->deliverMethodList->push_back(method);
    }
    // A local copy, since the loop's iterators need an object that outlives the call. Entries
    // whose value is not an object get no key in the map, so a lookup by find never meets a null
    // price.
    const nlohmann::json prices = objectOrNull(d, "orderPriceMap");
    if (prices.is_object())
        for (auto it = prices.begin(); it != prices.end(); ++it)
            if (auto price = QVOrderPayBatchPriceModel::modelWithJSON(it.value())) m->orderPriceMap[it.key()] = price;
    m->selfPickUpSite = QVPickUpAdrressModel::modelWithJSON(objectOrNull(d, "selfPickUpSite"));
    m->composeController = QVComposeControllerModel::modelWithJSON(objectOrNull(d, "composeController"));
    return m;
}

std::shared_ptr<QVOrderPayResultModel> QVOrderPayResultModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderPayResultModel>();
    m->orderId = optionalText(d, "orderId");
    // Stays JSON null unless the server sent an array; the elements are not checked.
    if (const auto* array = jqfield::array(d, "orderIdList")) m->orderIdList = *array;
    return m;
}

HTTPHeaderFields QVOrderPayBaseRequest::requestHeader() const {
    HTTPHeaderFields headers;
    if (bizId) headers["QV-BIZID"] = *bizId;
    // Must name the same key image as requestParams does, because the digest sent here and the key
    // used on the body come from that one image. Without a digest the header is left out and the
    // request is still built.
    const QVSafeObj key = QVSafeBase::getKey(kQVOrderKeyImageName);
    if (key.fileMD5) headers["QV-Info"] = *key.fileMD5;
    return headers;
}

nlohmann::json QVOrderPayBaseRequest::requestParams() const {
    // A virtual call: for a submit request this already holds the transaction, invoice and pay
    // channel fields, so they are encrypted as well.
    nlohmann::json body = plainParams();
    const QVSafeObj key = QVSafeBase::getKey(kQVOrderKeyImageName);
    // The text is dumped before "encryptParams" is added, so the encrypted copy covers exactly the
    // plain fields and never itself. If sealing gives nothing, the body goes out with the plain
    // fields alone.
    if (auto sealed = QVEncryptRequestParams(key.safeKey, body.dump())) body["encryptParams"] = *sealed;
    return body;
}

nlohmann::json QVOrderPayBaseRequest::plainParams() const {
    nlohmann::json body = nlohmann::json::object();
    if (itemList) body["itemList"] = *itemList;
    if (bizId) body["bizId"] = *bizId;
    if (selfPickUpSite) body["selfPickUpSite"] = *selfPickUpSite;
    // Written on every request, even when nobody chose a method, in which case it is 0. The
    // optional fields around it appear only when set.
    body["deliverMethod"] = deliverMethod;
    if (addressInfo) body["addressInfo"] = *addressInfo;
    return body;
}

void QVOrderPayBatchRequest::updateAddressId(const nlohmann::json& value) {
    // Replaces the whole addressInfo object, so other keys put there earlier are lost.
    if (value.is_string()) addressInfo = nlohmann::json{{"shipAddressId", value}};
}

nlohmann::json QVOrderPayCreateRequest::plainParams() const {
    // Starts from the base fields and only adds to them; without this call the goods, business id,
    // delivery method and address would be missing from the submit body.
    nlohmann::json body = QVOrderPayBaseRequest::plainParams();
    if (transactionId) body["transactionId"] = *transactionId;
    if (invoiceSubmitDTO) body["invoiceSubmitDTO"] = *invoiceSubmitDTO;
    body["payChannel"] = payChannel;
    return body;
}
