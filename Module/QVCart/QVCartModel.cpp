/*
 * Turns the cart's JSON into shared model objects and back, level by level: the cart reads its
 * groups, a group reads its lines, and toJSON() walks the same way. The JSON form also serves for
 * copying carts and for comparing carts and groups, so a field added to a class has to be added to
 * its modelWithJSON and toJSON() too, or copies lose it and those comparisons overlook it. Entries
 * that are not objects are skipped, so the lists read here hold no null pointers.
 */
#include "QVCart/QVCartModel.h"

#include "JQFoundation/JQJSONField.h"

using namespace jqfield;

namespace {
// An unset value leaves its key out, so it stays distinct from an empty text.
void putOptional(nlohmann::json& out, const char* key, const std::optional<std::string>& value) {
    if (value) out[key] = *value;
}
}  // namespace

std::shared_ptr<QVCartItemModel> QVCartItemModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCartItemModel>();
    m->id = integer(o, "id");
    m->itemName = textOrNumber(o, "itemName");
    m->itemDetail = textOrNumber(o, "itemDetail");
    m->pic = textOrNumber(o, "pic");
    m->skuId = optTextOrNumber(o, "skuId");
    m->cnt = integer(o, "cnt");
    m->priceAndUnit = textOrNumber(o, "priceAndUnit");
    m->canCheck = boolean(o, "canCheck");
    m->checked = boolean(o, "checked");
    m->type = integer(o, "type");
    m->invalidTip = textOrNumber(o, "invalidTip");
    m->canPlus = boolean(o, "canPlus");
    m->canMinus = boolean(o, "canMinus");
    m->slideDisable = boolean(o, "slideDisable");
    // The client's own fields are read as well, because copyThroughJSON() comes through here;
    // without isExpored a copied line would record its show event again.
    m->invalid = boolean(o, "invalid");
    m->shopId = optTextOrNumber(o, "shopId");
    m->isExpored = boolean(o, "isExpored");
    return m;
}

nlohmann::json QVCartItemModel::toJSON() const {
    nlohmann::json o = {{"id", id},
                        {"itemName", itemName},
                        {"itemDetail", itemDetail},
                        {"pic", pic},
                        {"cnt", cnt},
                        {"priceAndUnit", priceAndUnit},
                        {"canCheck", canCheck},
                        {"checked", checked},
                        {"type", type},
                        {"invalidTip", invalidTip},
                        {"canPlus", canPlus},
                        {"canMinus", canMinus},
                        {"slideDisable", slideDisable},
                        {"invalid", invalid},
                        {"isExpored", isExpored}};
    putOptional(o, "skuId", skuId);
    putOptional(o, "shopId", shopId);
    return o;
}

std::shared_ptr<QVCartGroupModel> QVCartGroupModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCartGroupModel>();
    m->shopId = optTextOrNumber(o, "shopId");
    m->shopName = textOrNumber(o, "shopName");
    m->allChecked = boolean(o, "allChecked");
    m->canAllCheck = boolean(o, "canAllCheck");
    m->invalid = boolean(o, "invalid");
    m->groupTitle = textOrNumber(o, "groupTitle");
    m->groupDesc = textOrNumber(o, "groupDesc");
    m->deliveryType = textOrNumber(o, "deliveryType");
    if (const auto* lines = array(o, "cartItemList"))
        for (const auto& line : *lines)
            if (auto item = QVCartItemModel::modelWithJSON(line)) m->cartItemList.push_back(item);
    return m;
}

nlohmann::json QVCartGroupModel::toJSON() const {
    // Starts as an array because a default json value is null, so a group without lines would
    // otherwise be written as null and not as [].
    nlohmann::json lines = nlohmann::json::array();
    for (const auto& line : cartItemList) lines.push_back(line->toJSON());
    nlohmann::json o = {{"shopName", shopName},     {"allChecked", allChecked}, {"canAllCheck", canAllCheck},
                        {"invalid", invalid},       {"groupTitle", groupTitle}, {"groupDesc", groupDesc},
                        {"deliveryType", deliveryType}, {"cartItemList", lines}};
    putOptional(o, "shopId", shopId);
    return o;
}

// Compares content through JSON: cartItemList holds pointers, and comparing the members directly
// would call two equal groups different when their lines are separate objects.
bool QVCartGroupModel::operator==(const QVCartGroupModel& other) const { return toJSON() == other.toJSON(); }

std::shared_ptr<QVCartModel> QVCartModel::modelWithJSON(const nlohmann::json& o) {
    if (!o.is_object()) return nullptr;
    auto m = std::make_shared<QVCartModel>();
    if (const auto* groups = array(o, "cartGroupList"))
        for (const auto& group : *groups)
            if (auto g = QVCartGroupModel::modelWithJSON(group)) m->cartGroupList.push_back(g);
    m->totalCnt = integer(o, "totalCnt");
    m->allChecked = boolean(o, "allChecked");
    m->canAllCheck = boolean(o, "canAllCheck");
    m->totalPrice = textOrNumber(o, "totalPrice");
    m->toastMessage = textOrNumber(o, "toastMessage");
    return m;
}

nlohmann::json QVCartModel::toJSON() const {
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& group : cartGroupList) groups.push_back(group->toJSON());
    return {{"cartGroupList", groups}, {"totalCnt", totalCnt},     {"allChecked", allChecked},
            {"canAllCheck", canAllCheck}, {"totalPrice", totalPrice}, {"toastMessage", toastMessage}};
}

std::shared_ptr<QVCartModel> QVCartModel::copyThroughJSON() const {
    // The round trip through text creates new groups and lines, so changing cnt in the copy leaves
    // this cart as it was. dump() throws on text that is not valid UTF-8.
    return modelWithJSON(nlohmann::json::parse(toJSON().dump()));
}

bool QVCartModel::operator==(const QVCartModel& other) const { return toJSON() == other.toJSON(); }

QVCartItemModelPtr QVCartModel::lineWithId(int64_t id) const {
    // Returns the first match in group order, and the shared line itself, so a change made through
    // it shows in this cart.
    for (const auto& group : cartGroupList)
        for (const auto& line : group->cartItemList)
            if (line->id == id) return line;
    return nullptr;
}
