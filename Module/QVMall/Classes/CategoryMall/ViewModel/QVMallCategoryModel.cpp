/*
 * Maps the parsed JSON of a list answer to a tree of models, from the top down.
 * QVMallCategoryModel::modelWithJSON passes its object arrays to mapped(), which calls
 * modelWithJSON of the element type, and each content entry maps its own product and banners in
 * the same way. A modelWithJSON answers null for input that is not an object; mapped() drops such
 * an entry, while a single product stays null for the reader to check.
 */
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryModel.h"

#include "JQFoundation/JQJSONField.h"
#include "JQFoundation/NSString+JQURL.h"

using namespace jqfield;

namespace {

// The entries of an array field mapped by T; entries that are not objects are left out.
template <class T>
std::vector<std::shared_ptr<T>> mapped(const nlohmann::json& object, const char* key) {
    // The order of the JSON array is kept, and a missing or wrongly typed field gives an empty
    // list. Since null results are not pushed, readers of these lists get no null entries from
    // here.
    std::vector<std::shared_ptr<T>> out;
    if (const auto* list = array(object, key))
        for (const auto& entry : *list)
            if (auto model = T::modelWithJSON(entry)) out.push_back(std::move(model));
    return out;
}

}  // namespace

std::string QVMallProcessedJumpUrl(const std::string& link) {
    if (link.rfind("http", 0) == 0) return "zuderezado://webview?url=" + urlEncode(link);
    return link;
}

std::shared_ptr<QVMallCategoryCategoryItemModel> QVMallCategoryCategoryItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVMallCategoryCategoryItemModel>();
    // Read as an optional, unlike the name, so that a pool without an id stays distinct from one
    // with an empty id; processModel() drops the former.
    m->id = optTextOrNumber(o, "id");
    m->name = textOrNumber(o, "name");
    return m;
}

std::shared_ptr<QVMallCategoryTopBannerItemModel> QVMallCategoryTopBannerItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVMallCategoryTopBannerItemModel>();
    m->picUrl = textOrNumber(o, "picUrl");
    m->targetJump = textOrNumber(o, "targetJump");
    return m;
}

std::shared_ptr<QVMallCategoryBannerItemModel> QVMallCategoryBannerItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVMallCategoryBannerItemModel>();
    m->picUrl = textOrNumber(o, "picUrl");
    m->targetJump = textOrNumber(o, "targetJump");
    return m;
}

std::string QVMallCategoryBannerItemModel::processedJumpUrl() const { return QVMallProcessedJumpUrl(targetJump); }

std::shared_ptr<QVMallCategoryCommonItemModel> QVMallCategoryCommonItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVMallCategoryCommonItemModel>();
    m->itemCode = textOrNumber(o, "itemCode");
    m->itemName = textOrNumber(o, "itemName");
    m->pictureUrl = textOrNumber(o, "pictureUrl");
    m->jumpUrl = textOrNumber(o, "jumpUrl");
    m->outPrice = real(o, "outPrice");
    m->unitName = textOrNumber(o, "unitName");
    m->priceStringWithYuan = textOrNumber(o, "priceStringWithYuan");
    m->unitId = textOrNumber(o, "unitId");
    m->categoryId = textOrNumber(o, "categoryId");
    m->categoryName = textOrNumber(o, "categoryName");
    return m;
}

std::shared_ptr<QVMallCategoryItemModel> QVMallCategoryItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVMallCategoryItemModel>();
    m->type = integer(o, "type");
    // listItem stays null when the field is absent or not an object, whatever the type says, so a
    // reader must check both type and listItem.
    if (const auto* item = member(o, "listItem")) m->listItem = QVMallCategoryCommonItemModel::modelWithJSON(*item);
    m->listBanners = mapped<QVMallCategoryBannerItemModel>(o, "listBanners");
    return m;
}

std::shared_ptr<QVMallCategoryModel> QVMallCategoryModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVMallCategoryModel>();
    // Codes are read more strictly than the text fields: an entry that is a number is skipped, not
    // turned into text.
    if (const auto* codes = array(o, "allItemCodeList"))
        for (const auto& code : *codes)
            if (code.is_string()) m->allItemCodeList.push_back(code.get<std::string>());
    m->categoryList = mapped<QVMallCategoryCategoryItemModel>(o, "categoryList");
    m->topBanner = mapped<QVMallCategoryTopBannerItemModel>(o, "topBanner");
    m->itemList = mapped<QVMallCategoryItemModel>(o, "itemList");
    m->title = textOrNumber(o, "title");
    m->hasMore = boolean(o, "hasMore");
    return m;
}
