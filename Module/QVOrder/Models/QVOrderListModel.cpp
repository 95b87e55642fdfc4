/*
 * Maps one page of the order list from server JSON, from the page down to its orders and their
 * status records, goods lines and cancel steps. The factories call each other from the outside in
 * and drop array elements that are not objects, so one malformed row does not cost the whole page.
 * The status record is the exception to the null-for-non-object rule: it always yields a model,
 * which lets an order rely on having one. Cancel steps can also be written back to JSON.
 */
#include "QVOrder/Models/QVOrderListModel.h"

#include "JQFoundation/JQJSONField.h"

// Each class declared in the header has its line here; a new one needs its own.
OBJC_REGISTER(QVOrderListCartItemModel);
OBJC_REGISTER(QVOrderListCancelStepModel);
OBJC_REGISTER(QVOrderListStatusModel);
OBJC_REGISTER(QVOrderListItemModel);
OBJC_REGISTER(QVOrderListModel);
OBJC_REGISTER(QVOrderListRequest);

using namespace jqfield;

std::shared_ptr<QVOrderListCartItemModel> QVOrderListCartItemModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderListCartItemModel>();
    m->skuId = text(json, "skuId");
    m->spuId = text(json, "spuId");
    m->spuName = text(json, "spuName");
    m->skuPicUrl = text(json, "skuPicUrl");
    // Kept as raw JSON with its elements unchecked. Anything but an array leaves the initial empty
    // array, so the field is an array in either case.
    if (const auto* specs = member(json, "specValueList"); specs && specs->is_array()) m->specValueList = *specs;
    m->showActualPrice = text(json, "showActualPrice");
    m->count = integer(json, "count");
    return m;
}

std::shared_ptr<QVOrderListCancelStepModel> QVOrderListCancelStepModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderListCancelStepModel>();
    m->createTime = text(json, "createTime");
    m->detailMsg = text(json, "detailMsg");
    return m;
}

// Keeps the sent order and skips what is not an object: [{...}, 5, {}] gives two steps, since an
// empty object still counts as a step.
std::vector<std::shared_ptr<QVOrderListCancelStepModel>> QVOrderListCancelStepModel::listWithJSON(const nlohmann::json& json) {
    std::vector<std::shared_ptr<QVOrderListCancelStepModel>> steps;
    if (!json.is_array()) return steps;
    for (const auto& element : json)
        if (auto step = modelWithJSON(element)) steps.push_back(step);
    return steps;
}

nlohmann::json QVOrderListCancelStepModel::JSONWithList(const std::vector<std::shared_ptr<QVOrderListCancelStepModel>>& steps) {
    // Starts as an array so that an empty list is written as [] and not as null; listWithJSON
    // reads it back as an empty list.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& step : steps)
        if (step) list.push_back({{"createTime", step->createTime}, {"detailMsg", step->detailMsg}});
    return list;
}

std::shared_ptr<QVOrderListStatusModel> QVOrderListStatusModel::modelWithJSON(const nlohmann::json& json) {
    auto m = std::make_shared<QVOrderListStatusModel>();
    // Returns the default model, not null, so the order's status pointer is set even when the
    // record is missing.
    if (!json.is_object()) return m;
    // Falls back to 0, whereas the order detail uses kQVOrderStatusUnknown for the same gap.
    m->status = integerIfAny(json, "status").value_or(0);
    m->statusDesc = text(json, "statusDesc");
    if (const auto* map = member(json, "btnType2DescMap"); map && map->is_object()) m->btnType2DescMap = *map;
    return m;
}

// The map's keys are decimal text, so type 5 looks up "5". The temporary string lives until text()
// has returned, which keeps its c_str() pointer valid for the call.
std::string QVOrderListStatusModel::buttonTitle(int64_t buttonType) const {
    return text(btnType2DescMap, std::to_string(buttonType).c_str());
}

std::shared_ptr<QVOrderListItemModel> QVOrderListItemModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderListItemModel>();
    const auto* id = member(json, "orderId");
    // Separates an id sent as "" (true) from a missing or non-string one such as 123 (false).
    m->hasOrderId = id && id->is_string();
    m->orderId = text(json, "orderId");
    m->payChannel = integer(json, "payChannel");
    // Counts from the moment of the answer. systemUptime is not set here and stays 0 until the
    // receiver of the page fills it.
    m->remainPayTime = integer(json, "remainPayTime");
    m->pickUpDeadLine = text(json, "pickUpDeadLine");
    m->showActualPrice = text(json, "showActualPrice");
    m->skuCount = integer(json, "skuCount");
    const auto* status = member(json, "status");
    // A missing record is passed on as a null JSON value, which takes the non-object exit of the
    // status mapping and gives status 0.
    m->status = QVOrderListStatusModel::modelWithJSON(status ? *status : nlohmann::json());
    if (const auto* items = member(json, "orderCartItemList"); items && items->is_array())
        for (const auto& element : *items)
            if (auto item = QVOrderListCartItemModel::modelWithJSON(element)) m->orderCartItemList.push_back(item);
    if (const auto* steps = member(json, "orderCancelStepList"))
        m->orderCancelStepList = QVOrderListCancelStepModel::listWithJSON(*steps);
    m->createTime = text(json, "createTime");
    return m;
}

std::shared_ptr<QVOrderListModel> QVOrderListModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderListModel>();
    if (const auto* list = member(json, "orderList"); list && list->is_array())
        for (const auto& element : *list)
            if (auto order = QVOrderListItemModel::modelWithJSON(element)) m->orderList.push_back(order);
    // Taken from the server and not worked out from the row count: a page of 20 with one malformed
    // element has 19 rows and may still have a successor.
    m->hasMore = boolean(json, "hasMore");
    return m;
}
