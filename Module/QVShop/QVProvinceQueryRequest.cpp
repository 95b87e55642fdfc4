#include "QVShop/QVProvinceQueryRequest.h"

#include "QVShop/QVShopJSON.h"

OBJC_REGISTER(QVProvinceQueryRequest);

std::shared_ptr<QVProvinceQueryResultModel> QVProvinceQueryResultModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVProvinceQueryResultModel>();
    model->provinceName = qvshop::text(object, "provinceName");
    return model;
}
