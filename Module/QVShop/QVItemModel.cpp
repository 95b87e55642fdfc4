/*
 * Converts an item between JSON and its struct, using the same seven keys in both directions.
 */
#include "QVShop/QVItemModel.h"

#include "QVShop/QVShopJSON.h"

std::shared_ptr<QVItemModel> QVItemModel::modelWithJSON(const nlohmann::json& object) {
    // Anything but a JSON object gives null, so callers must check the result.
    if (!object.is_object()) return nullptr;
    auto item = std::make_shared<QVItemModel>();
    item->itemId = qvshop::textOrNumber(object, "itemId");
    item->title = qvshop::text(object, "title");
    item->picUrl = qvshop::text(object, "picUrl");
    item->price = qvshop::textOrNumber(object, "price");
    item->inventory = qvshop::integer(object, "inventory");
    item->areaLimit = qvshop::integer(object, "areaLimit");
    item->areaLimitTag = qvshop::boolean(object, "areaLimitTag");
    return item;
}

nlohmann::json QVItemModel::toJSON() const {
    // Each entry is a pair starting with a string, which makes nlohmann build an object, not an
    // array. itemId and price come out as strings.
    return {{"itemId", itemId},       {"title", title},         {"picUrl", picUrl},
            {"price", price},         {"inventory", inventory}, {"areaLimit", areaLimit},
            {"areaLimitTag", areaLimitTag}};
}
