/*
 * Builds the order detail, the answer to a cancellation and the pickup code from server JSON, and
 * registers the model and request classes of its header. Each modelWithJSON turns a non-object
 * into null; otherwise it makes a model and copies fields out by key, so no model points back into
 * the JSON. Nested records without a factory of their own are filled inline in the detail's
 * mapping, while goods lines and cancel steps go through the order list's models. A nested record
 * that is missing stays a null pointer, which readers must test before use.
 */
#include "QVOrder/Models/QVOrderDetailModel.h"

#include "JQFoundation/JQJSONField.h"

// Each class the header declares with OBJC_CLASS has its line here, requests included; a class
// added there needs one too.
OBJC_REGISTER(QVOrderOrderPriceInfoModel);
OBJC_REGISTER(QVOrderPickUpModelInfoModel);
OBJC_REGISTER(QVOrderClientTextCustomModel);
OBJC_REGISTER(QVOrderStoreInfoTOModel);
OBJC_REGISTER(QVOrderReservationInfoModel);
OBJC_REGISTER(QVOrderDetailModel);
OBJC_REGISTER(QVOrderDetailCancelModel);
OBJC_REGISTER(QVOrderDetailRequest);
OBJC_REGISTER(QVOrderDetailCancelRequest);
OBJC_REGISTER(QVQRCodeModel);
OBJC_REGISTER(QVQRCodeRequest);

using namespace jqfield;

namespace {

// Narrows member() to JSON objects: a missing key, null, an array or a string all give nullptr, so
// "storeInfoTO": null is treated like no store at all. The pointer is passed on without a copy and
// must not outlive the JSON.
const nlohmann::json* object(const nlohmann::json& json, const char* key) {
    const auto* v = member(json, key);
    return v && v->is_object() ? v : nullptr;
}

}  // namespace

// Null comes back only for a non-object; an empty object {} still gives a model, with its nested
// pointers null and its status unknown.
std::shared_ptr<QVOrderDetailModel> QVOrderDetailModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderDetailModel>();
    if (const auto* custom = object(json, "clientTextCustom")) {
        auto c = std::make_shared<QVOrderClientTextCustomModel>();
        // Without a map the field keeps its initial empty object, so it can be searched by key in
        // either case.
        if (const auto* map = object(*custom, "btnType2DescMap")) c->btnType2DescMap = *map;
        c->cancelOrderDialogTip = text(*custom, "cancelOrderDialogTip");
        if (const auto* pick = object(*custom, "pickUpModelInfo")) {
            auto p = std::make_shared<QVOrderPickUpModelInfoModel>();
            p->pickUpBtnDesc = text(*pick, "pickUpBtnDesc");
            p->pickUpGuideUrl = text(*pick, "pickUpGuideUrl");
            p->pickUpCodeViewAlertContent = text(*pick, "pickUpCodeViewAlertContent");
            if (const auto* desc = member(*pick, "pickUpDeadLineDesc")) p->pickUpDeadLineDesc = JQComplexTextVOModel::modelsWithJSON(*desc);
            // Assigned only inside this branch, so a null pickUpModelInfo means that the answer
            // had no such object, not that its texts were empty.
            c->pickUpModelInfo = p;
        }
        m->clientTextCustom = c;
    }
    m->createTime = real(json, "createTime");
    // The array test matters because nlohmann also iterates over an object's values. Elements that
    // are not objects map to null and are dropped: [{...}, null, {...}] gives two lines in their
    // sent order, and the list never holds a null.
    if (const auto* items = member(json, "orderCartItemList"); items && items->is_array())
        for (const auto& element : *items)
            if (auto item = QVOrderListCartItemModel::modelWithJSON(element)) m->orderCartItemList.push_back(item);
    // Only presence is tested here, since listWithJSON itself returns an empty list for anything
    // but an array.
    if (const auto* steps = member(json, "orderCancelStepList"))
        m->orderCancelStepList = QVOrderListCancelStepModel::listWithJSON(*steps);
    m->orderId = text(json, "orderId");
    if (const auto* price = object(json, "orderPriceInfo")) {
        auto p = std::make_shared<QVOrderOrderPriceInfoModel>();
        p->realPrice = text(*price, "realPrice");
        p->realPriceDesc = text(*price, "realPriceDesc");
        m->orderPriceInfo = p;
    }
    m->payMethodDesc = text(json, "payMethodDesc");
    m->payChannelDesc = text(json, "payChannelDesc");
    m->payTimeoutSeconds = text(json, "payTimeoutSeconds");
    if (const auto* person = object(json, "reservationInfo")) {
        auto r = std::make_shared<QVOrderReservationInfoModel>();
        r->idCard = text(*person, "idCard");
        r->name = text(*person, "name");
        r->phone = text(*person, "phone");
        m->reservationInfo = r;
    }
    m->statusDesc = text(json, "statusDesc");
    if (const auto* store = object(json, "storeInfoTO")) {
        auto s = std::make_shared<QVOrderStoreInfoTOModel>();
        s->lat = real(*store, "lat");
        s->lng = real(*store, "lng");
        s->deliveryTag = text(*store, "deliveryTag");
        s->phone = text(*store, "phone");
        s->storeAddress = text(*store, "storeAddress");
        s->tenantName = text(*store, "tenantName");
        s->storeId = text(*store, "storeId");
        s->storeName = text(*store, "storeName");
        s->storeOpenTimeDesc = text(*store, "storeOpenTimeDesc");
        m->storeInfoTO = s;
    }
    m->payChannel = integer(json, "payChannel");
    m->payMethod = integer(json, "payMethod");
    m->pickUpStatus = integer(json, "pickUpStatus");
    m->pickUpDeadLine = real(json, "pickUpDeadLine");
    m->remainPayTime = real(json, "remainPayTime");
    // The fallback is -1 and not 0, because 0 is a real code, awaiting payment. The order list's
    // status record falls back to 0 instead, so the two mappings must not be merged without care.
    m->status = integerIfAny(json, "status").value_or(kQVOrderStatusUnknown);
    return m;
}

// An object without opResult still gives a model, so a caller has to test both the pointer and
// opResult.
std::shared_ptr<QVOrderDetailCancelModel> QVOrderDetailCancelModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVOrderDetailCancelModel>();
    m->opResult = boolean(json, "opResult");
    m->successDesc = text(json, "successDesc");
    return m;
}

std::shared_ptr<QVQRCodeModel> QVQRCodeModel::modelWithJSON(const nlohmann::json& json) {
    if (!json.is_object()) return nullptr;
    auto m = std::make_shared<QVQRCodeModel>();
    const auto* code = member(json, "pickUpCode");
    // Tells a code that was sent empty from one that was not sent: "" gives true, while a missing
    // key, null or a number gives false.
    m->hasPickUpCode = code && code->is_string();
    m->pickUpCode = text(json, "pickUpCode");
    return m;
}
