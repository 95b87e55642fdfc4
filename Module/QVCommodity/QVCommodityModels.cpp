/*
 * Builds the feed's models from a reply's JSON. The page model reads its items through the item
 * model, and both give null for anything but a JSON object. Unusable array entries are skipped one
 * by one, so a single bad entry does not cost the whole page.
 */
#include "QVCommodity/QVCommodityModels.h"

#include "JQFoundation/JQJSONField.h"

using namespace jqfield;

std::shared_ptr<QVCommodityItemModel> QVCommodityItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCommodityItemModel>();
    m->itemCode = textOrNumber(o, "itemCode");
    m->itemName = textOrNumber(o, "itemName");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    m->priceStringWithYuan = textOrNumber(o, "priceStringWithYuan");
    m->unitName = textOrNumber(o, "unitName");
    m->unitId = textOrNumber(o, "unitId");
    m->outPrice = textOrNumber(o, "outPrice");
    m->categoryId = textOrNumber(o, "categoryId");
    m->categoryName = textOrNumber(o, "categoryName");
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    // Provisional: building the rows sets it again from the item's position.
    m->isLeft = boolean(o, "isLeft");
    return m;
}

std::shared_ptr<QVCommodityQueryListModel> QVCommodityQueryListModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCommodityQueryListModel>();
    if (const auto* items = array(o, "itemList")) {
        // Made before the loop, so an empty array gives an empty list and stays distinct from a
        // missing one.
        m->itemList.emplace();
        for (const auto& item : *items)
            if (auto model = QVCommodityItemModel::modelWithJSON(item)) m->itemList->push_back(model);
    }
    if (const auto* codes = array(o, "allItemCodeList"))
        for (const auto& code : *codes)
            if (code.is_string()) m->allItemCodeList.push_back(code.get<std::string>());
    if (const auto* categories = array(o, "categoryList"))
        for (const auto& c : *categories)
            if (c.is_object()) m->categoryList.push_back({textOrNumber(c, "id"), textOrNumber(c, "name")});
    m->hasMore = boolean(o, "hasMore");
    return m;
}
