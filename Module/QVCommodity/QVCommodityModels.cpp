#include "QVCommodity/QVCommodityModels.h"

#include "QVCommodity/QVModelFields.h"

using namespace qvfields;

std::shared_ptr<QVCommodityItemModel> QVCommodityItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCommodityItemModel>();
    m->itemCode = text(o, "itemCode");
    m->itemName = text(o, "itemName");
    m->pictureUrl = text(o, "pictureUrl");
    m->priceStringWithYuan = text(o, "priceStringWithYuan");
    m->unitName = text(o, "unitName");
    m->unitId = text(o, "unitId");
    m->outPrice = text(o, "outPrice");
    m->categoryId = text(o, "categoryId");
    m->categoryName = text(o, "categoryName");
    m->jumpUrl = text(o, "jumpUrl");
    m->isLeft = boolean(o, "isLeft");
    return m;
}

std::shared_ptr<QVCommodityQueryListModel> QVCommodityQueryListModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCommodityQueryListModel>();
    if (const auto* items = array(o, "itemList")) {
        m->itemList.emplace();
        for (const auto& item : *items)
            if (auto model = QVCommodityItemModel::modelWithJSON(item)) m->itemList->push_back(model);
    }
    if (const auto* codes = array(o, "allItemCodeList"))
        for (const auto& code : *codes)
            if (code.is_string()) m->allItemCodeList.push_back(code.get<std::string>());
    if (const auto* categories = array(o, "categoryList"))
        for (const auto& c : *categories)
            if (c.is_object()) m->categoryList.push_back({text(c, "id"), text(c, "name")});
    m->hasMore = boolean(o, "hasMore");
    return m;
}
