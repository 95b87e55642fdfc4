/*
 * Builds models from the reserve answer and parameters from the two requests. The reserve request
 * states its fields once in modelToJSONObject, and requestParams serialises that same object again
 * for encryption, so fields must be set before either is called. The lookup request supplies only
 * its own fields.
 */
#include "QVReservation/Reserve/QVReserveRequest.h"

#include "JQFoundation/JQJSONField.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVSafeBase.h"
#include "QVReservation/Common/QVReservationJSON.h"

OBJC_REGISTER(QVReserveModel);
OBJC_REGISTER(QVReserveRequest);
OBJC_REGISTER(QVReservationIdQueryRequest);

using namespace qvreservation;

std::shared_ptr<QVReserveModel> QVReserveModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVReserveModel>();
    // Entries that yield no model are dropped, so this list can be shorter than the server's
    // array.
    for (const auto& entry : array(o, "reservationList"))
        if (auto r = QVReservationResultModel::modelWithJSON(entry)) m->reservationList.push_back(r);
    m->reservationDetail = QVReservationDetailModel::modelWithJSON(object(o, "reservationDetail"));
    m->successDesc = jqfield::optTextOrNumber(o, "successDesc");
    return m;
}

nlohmann::json QVReserveRequest::modelToJSONObject() const {
    nlohmann::json o = nlohmann::json::object();
    o["sessionId"] = sessionId;
    put(o, "shopId", shopId);
    // An unset list leaves the key out, while a set but empty one is written as an empty array.
    // Entries keep their order.
    if (itemInfoList) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : *itemInfoList) list.push_back({{"count", item.count}, {"itemId", item.itemId}});
        o["itemInfoList"] = list;
    }
    put(o, "qmToken", qmToken);
    put(o, "qmLogId", qmLogId);
    return o;
}

HTTPHeaderFields QVReserveRequest::requestHeader() const { return QVSafeBase::requestSecurityHeaders(); }

nlohmann::json QVReserveRequest::requestParams() const {
    // Laid over the plain fields: the same parameters once more, their JSON
    // text encrypted under the key image's request key.
    nlohmann::json sealed = nlohmann::json::object();
    const QVSafeObj key = QVSafeBase::getKey(std::string("qvinfo"));
    // When encryption gives no text, the key is left out and an empty object is returned.
    if (auto text = QVEncryptRequestParams(key.safeKey, modelToJSONObject().dump())) sealed["encryptParams"] = *text;
    return sealed;
}

nlohmann::json QVReservationIdQueryRequest::modelToJSONObject() const {
    nlohmann::json o = nlohmann::json::object();
    o["sessionId"] = sessionId;
    put(o, "shopId", shopId);
    put(o, "itemId", itemId);
    return o;
}
