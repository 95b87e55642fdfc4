/*
 * Turns the province lookup's JSON reply into a model, giving null when the reply is not a JSON
 * object.
 */
#include "QVShop/QVProvinceQueryRequest.h"

#include "JQFoundation/JQJSONField.h"

OBJC_REGISTER(QVProvinceQueryRequest);

std::shared_ptr<QVProvinceQueryResultModel> QVProvinceQueryResultModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVProvinceQueryResultModel>();
    model->provinceName = jqfield::text(object, "provinceName");
    return model;
}
