/*
 * Turns the JSON answers of the apply-pay calls into model objects and builds the JSON bodies of
 * the two requests. Parsing runs top down: the batch parser hands each entry to the cart parser,
 * which hands its goods lines and its store to theirs, and every parser answers null for input
 * that is not an object. The list loops drop those nulls, so a parsed list can be shorter than the
 * server's but holds no null pointer. Optional fields keep absent apart from empty, and the
 * request bodies leave out a key whose optional is unset.
 */
#include "QVOrderConfirm/QVApplyPayModel.h"

#include "JQFoundation/JQJSONField.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVOrderConfirm/QVOrderModelFill.h"

OBJC_REGISTER(QVApplyPayOrderCartItemModel);
OBJC_REGISTER(QVApplyPayCartItemModel);
OBJC_REGISTER(QVApplyPayStoreInfoModel);
OBJC_REGISTER(QVApplyPayCartModel);
OBJC_REGISTER(QVApplyPayPriceModel);
OBJC_REGISTER(QVApplyPayRuleInfoModel);
OBJC_REGISTER(QVApplyPayChannelModel);
OBJC_REGISTER(QVApplyPayModel);
OBJC_REGISTER(QVApplyPayResultModel);
OBJC_REGISTER(QVApplyPayRequest);
OBJC_REGISTER(QVApplyPayCreateRequest);

std::shared_ptr<QVApplyPayOrderCartItemModel> QVApplyPayOrderCartItemModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayOrderCartItemModel>();
    qvordermodel::fillCartLine(*m, d);
    // Read apart from the shared filler because the two line types disagree on it: text here, a
    // number in QVApplyPayCartItemModel.
    m->status = jqfield::text(d, "status");
    return m;
}

std::shared_ptr<QVApplyPayCartItemModel> QVApplyPayCartItemModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayCartItemModel>();
    qvordermodel::fillCartLine(*m, d);
    m->status = jqfield::integer(d, "status");
    return m;
}

std::shared_ptr<QVApplyPayStoreInfoModel> QVApplyPayStoreInfoModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayStoreInfoModel>();
    qvordermodel::fillStore(*m, d);
    // An entry that is not an object is skipped, so [{}, null, 5] gives one line. A missing array
    // and an empty one both leave this list empty; the cart's own list does tell them apart.
    if (const auto* list = jqfield::array(d, "orderCartItemList"))
        for (const auto& e : *list)
            if (auto item = QVApplyPayCartItemModel::modelWithJSON(e)) m->orderCartItemList.push_back(item);
    return m;
}

std::shared_ptr<QVApplyPayCartModel> QVApplyPayCartModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayCartModel>();
    if (const auto* list = jqfield::array(d, "orderCartItemList")) {
        // Set before the loop so that [] gives a present but empty list, while a missing array
        // leaves the optional unset.
        m->orderCartItemList.emplace();
        for (const auto& e : *list)
            if (auto item = QVApplyPayOrderCartItemModel::modelWithJSON(e)) m->orderCartItemList->push_back(item);
    }
    // The contains test is needed because operator[] on a const json must not be given an absent
    // key. An explicit null passes the test and comes back from the store parser as a null
    // pointer, the same as no store at all.
    if (d.contains("storeInfo")) m->storeInfo = QVApplyPayStoreInfoModel::modelWithJSON(d["storeInfo"]);
    return m;
}

std::shared_ptr<QVApplyPayPriceModel> QVApplyPayPriceModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayPriceModel>();
    m->showActualPrice = jqfield::text(d, "showActualPrice");
    m->itemPrice = jqfield::text(d, "itemPrice");
    m->freightPrice = jqfield::text(d, "freightPrice");
    return m;
}

std::shared_ptr<QVApplyPayRuleInfoModel> QVApplyPayRuleInfoModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayRuleInfoModel>();
    m->title = jqfield::text(d, "title");
    m->content = jqfield::text(d, "content");
    return m;
}

std::shared_ptr<QVApplyPayChannelModel> QVApplyPayChannelModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayChannelModel>();
    m->desc = jqfield::text(d, "desc");
    m->defaultChannel = jqfield::boolean(d, "defaultChannel");
    m->disabled = jqfield::boolean(d, "disabled");
    // The payment screen matches this against 0 and 1 to choose a button, so a channel that names
    // no type counts as type 0.
    m->type = static_cast<int32_t>(jqfield::integer(d, "type"));
    return m;
}

std::shared_ptr<QVApplyPayModel> QVApplyPayModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayModel>();
    if (const auto* list = jqfield::array(d, "batchPlaceOrderTOList")) {
        // Presence matters to appendRows: an empty list still gets the pickup heading, an absent
        // one does not.
        m->batchPlaceOrderTOList.emplace();
        for (const auto& e : *list)
            if (auto group = QVApplyPayCartModel::modelWithJSON(e)) m->batchPlaceOrderTOList->push_back(group);
    }
    if (const auto* list = jqfield::array(d, "payChannelList"))
        for (const auto& e : *list)
            if (auto channel = QVApplyPayChannelModel::modelWithJSON(e)) m->payChannelList.push_back(channel);
    if (d.contains("orderPrice")) m->orderPrice = QVApplyPayPriceModel::modelWithJSON(d["orderPrice"]);
    if (d.contains("orderRuleInfo")) m->orderRuleInfo = QVApplyPayRuleInfoModel::modelWithJSON(d["orderRuleInfo"]);
    m->remainTime = jqfield::real(d, "remainTime");
    // Not read with jqfield::text, which would make a missing id an empty string. The create
    // request leaves the key out for an absent id but sends an empty one.
    if (auto it = d.find("transactionId"); it != d.end() && it->is_string()) m->transactionId = it->get<std::string>();
    // Kept as raw JSON and turned into styled text by the screen, so a malformed segment cannot
    // fail the parse of the whole batch.
    if (const auto* array = jqfield::array(d, "payDialogTip")) m->payDialogTip = *array;
    return m;
}

std::shared_ptr<QVApplyPayResultModel> QVApplyPayResultModel::modelWithJSON(const nlohmann::json& d) {
    if (!d.is_object()) return nullptr;
    auto m = std::make_shared<QVApplyPayResultModel>();
    // A number is not converted: {"orderId": 12} leaves the id unset, just as a missing field
    // does.
    if (auto it = d.find("orderId"); it != d.end() && it->is_string()) m->orderId = it->get<std::string>();
    return m;
}

nlohmann::json QVApplyPayRequest::requestParams() const {
    nlohmann::json body = nlohmann::json::object();
    // An unset list gives the body {}, an empty list gives an empty array under the key.
    if (reservationRecordIdList) body["reservationRecordIdList"] = *reservationRecordIdList;
    return body;
}

nlohmann::json QVApplyPayCreateRequest::requestParams() const {
    nlohmann::json body = nlohmann::json::object();
    if (reservationRecordIdList) body["reservationRecordIdList"] = *reservationRecordIdList;
    if (transactionId) body["transactionId"] = *transactionId;
    if (deliverMethod) body["deliverMethod"] = *deliverMethod;
    // A plain number with no absent state, so it is in every body, 0 included.
    body["payChannel"] = payChannel;
    return body;
}
