/*
 * Turns the reply's JSON into model objects from the top down: the query list builds its cards,
 * and each card builds its product. Each modelWithJSON returns nullptr for a value that is not an
 * object, and the caller decides what that means.
 */
#include "QVSearch/Classes/QVSearchModels.h"

#include "JQFoundation/JQJSONField.h"

using namespace jqfield;

namespace {
// A missing array gives nullopt, while a present but empty one gives an empty list, so callers can
// tell them apart. Of three entries where the second is a number, two cards remain, in their
// order.
std::optional<std::vector<QVSearchCardModelPtr>> cards(const nlohmann::json& o, const char* key) {
    const auto* list = array(o, key);
    if (!list) return std::nullopt;
    std::vector<QVSearchCardModelPtr> out;
    for (const auto& entry : *list)
        if (auto card = QVSearchCardModel::modelWithJSON(entry)) out.push_back(card);
    return out;
}
}  // namespace

std::shared_ptr<QVSearchListItemModel> QVSearchListItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVSearchListItemModel>();
    m->categoryId = textOrNumber(o, "categoryId");
    m->categoryName = textOrNumber(o, "categoryName");
    m->itemCode = textOrNumber(o, "itemCode");
    m->itemName = textOrNumber(o, "itemName");
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    m->outPrice = real(o, "outPrice");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    m->priceStringWithYuan = textOrNumber(o, "priceStringWithYuan");
    m->unitId = textOrNumber(o, "unitId");
    m->unitName = textOrNumber(o, "unitName");
    return m;
}

std::shared_ptr<QVSearchCardModel> QVSearchCardModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVSearchCardModel>();
    // A card whose product is missing or malformed is still kept in the list, so readers must
    // check listItemVO for null.
    if (const auto* item = member(o, "listItemVO")) m->listItemVO = QVSearchListItemModel::modelWithJSON(*item);
    m->type = integer(o, "type");
    return m;
}

std::shared_ptr<QVSearchQueryListModel> QVSearchQueryListModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVSearchQueryListModel>();
    m->cardVOList = cards(o, "cardVOList");
    m->hotCardVOList = cards(o, "hotCardVOList");
    m->hasMore = boolean(o, "hasMore");
    return m;
}
