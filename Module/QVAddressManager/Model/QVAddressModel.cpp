#include "QVAddressManager/Model/QVAddressModel.h"

#include <cstdlib>

#include "Foundation/NSString.h"

namespace {

std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Ids come as numbers or as text from different server versions.
std::optional<std::string> idField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
    if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
    return std::nullopt;
}

bool flagField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    if (it->is_string()) {
        const auto text = it->get<std::string>();
        return text == "true" || text == "1";
    }
    return false;
}

int32_t integerField(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_integer()) return static_cast<int32_t>(it->get<int64_t>());
    if (it->is_number_unsigned()) return static_cast<int32_t>(it->get<uint64_t>());
    if (it->is_number_float()) return static_cast<int32_t>(it->get<double>());
    if (it->is_string()) return static_cast<int32_t>(std::strtol(it->get<std::string>().c_str(), nullptr, 10));
    return 0;
}

}  // namespace

std::shared_ptr<QVAddressModel> QVAddressModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVAddressModel>();
    model->shipAddressId = integerField(object, "shipAddressId");
    model->name_ = textField(object, "name");
    model->mobile_ = textField(object, "mobile");
    model->provinceId = idField(object, "provinceId");
    model->provinceName_ = textField(object, "provinceName");
    model->cityId = idField(object, "cityId");
    model->cityName_ = textField(object, "cityName");
    model->districtId = idField(object, "districtId");
    model->districtName_ = textField(object, "districtName");
    model->townId = idField(object, "townId");
    model->townName_ = textField(object, "townName");
    model->address_ = textField(object, "address");
    model->fullAddress = textField(object, "fullAddress");
    model->dft = flagField(object, "dft");
    model->selected = flagField(object, "selected");
    model->grey = flagField(object, "grey");
    return model;
}

nlohmann::json QVAddressModel::toJSONObject() const {
    nlohmann::json object = {
        {"shipAddressId", shipAddressId}, {"name", name()},         {"mobile", mobile()},
        {"provinceName", provinceName()}, {"cityName", cityName()}, {"districtName", districtName()},
        {"townName", townName()},         {"address", address()},   {"dft", dft},
        {"selected", selected},           {"grey", grey},
    };
    if (provinceId) object["provinceId"] = *provinceId;
    if (cityId) object["cityId"] = *cityId;
    if (districtId) object["districtId"] = *districtId;
    if (townId) object["townId"] = *townId;
    if (fullAddress) object["fullAddress"] = *fullAddress;
    return object;
}

bool QVAddressModel::validCharacter(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= 0x4E00 && unit <= 0x9FA5) || unit == u'-' || unit == u' ';
}

bool QVAddressModel::isAddressValid() const {
    for (char16_t unit : NSStringToUTF16(address()))
        if (!validCharacter(unit)) return false;
    return true;
}

std::shared_ptr<QVAddressListModel> QVAddressListModel::modelWithJSON(const nlohmann::json& object) {
    if (!object.is_object()) return nullptr;
    auto model = std::make_shared<QVAddressListModel>();
    auto it = object.find("list");
    if (it != object.end() && it->is_array()) model->list = *it;
    return model;
}
