/*
 * Converts addresses between the server's JSON and model objects, and checks the characters of a
 * detail address. The list model keeps its elements as raw JSON, and the address list turns each
 * one into a QVAddressModel later. toJSONObject writes the same keys that modelWithJSON reads, so
 * a field added to one has to be added to the other or it is lost on the way to the editor.
 */
#include "QVAddressManager/Model/QVAddressModel.h"

#include "Foundation/NSString.h"
#include "JQFoundation/JQJSONField.h"

namespace {

// Texts are taken only as texts: a number is no name.
std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// Null only when the input is not an object; an object with missing texts still gives a model,
// with those fields unset.
std::shared_ptr<QVAddressModel> QVAddressModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVAddressModel>();
    model->shipAddressId = static_cast<int32_t>(jqfield::integer(object, "shipAddressId"));
    model->name_ = textField(object, "name");
    model->mobile_ = textField(object, "mobile");
    model->provinceId = jqfield::optTextOrNumber(object, "provinceId");
    model->provinceName_ = textField(object, "provinceName");
    model->cityId = jqfield::optTextOrNumber(object, "cityId");
    model->cityName_ = textField(object, "cityName");
    model->districtId = jqfield::optTextOrNumber(object, "districtId");
    model->districtName_ = textField(object, "districtName");
    model->townId = jqfield::optTextOrNumber(object, "townId");
    model->townName_ = textField(object, "townName");
    model->address_ = textField(object, "address");
    model->fullAddress = textField(object, "fullAddress");
    model->dft = jqfield::boolean(object, "dft");
    model->selected = jqfield::boolean(object, "selected");
    model->grey = jqfield::boolean(object, "grey");
    return model;
}

nlohmann::json QVAddressModel::toJSONObject() const {
    nlohmann::json object = {
        {"shipAddressId", shipAddressId}, {"name", name()},         {"mobile", mobile()},
        {"provinceName", provinceName()}, {"cityName", cityName()}, {"districtName", districtName()},
        {"townName", townName()},         {"address", address()},   {"dft", dft},
        {"selected", selected},           {"grey", grey},
    };
    // Ids and the full address are written only when set, so a missing one stays missing and does
    // not become an empty text.
    if (provinceId) object["provinceId"] = *provinceId;
    if (cityId) object["cityId"] = *cityId;
    if (districtId) object["districtId"] = *districtId;
    if (townId) object["townId"] = *townId;
    if (fullAddress) object["fullAddress"] = *fullAddress;
    return object;
}

// Judges one UTF-16 unit at a time, so a character outside the basic plane, such as an emoji,
// fails on its surrogates. Punctuation other than the hyphen fails too: "3-201" passes, "3#201"
// does not.
bool QVAddressModel::validCharacter(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= 0x4E00 && unit <= 0x9FA5) || unit == u'-' || unit == u' ';
}

// An empty address passes, since there is no unit to refuse; whether one is present needs its own
// check.
bool QVAddressModel::isAddressValid() const {
    for (char16_t unit : NSStringToUTF16(address()))
        if (!validCharacter(unit)) return false;
    return true;
}

std::shared_ptr<QVAddressListModel> QVAddressListModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVAddressListModel>();
    auto it = object.find("list");
    // A "list" that is missing or not an array leaves the model's default in place, and the model
    // is still returned.
    if (it != object.end() && it->is_array()) model->list = *it;
    return model;
}
