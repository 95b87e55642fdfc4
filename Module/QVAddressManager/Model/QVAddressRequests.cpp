/*
 * Builds the parameter objects that the address requests send. An unset optional is left out of
 * the object, while numbers and flags go in whatever their value. For a save, fillFromModel copies
 * an address into the request first, and modelToJSONObject then reads those copies.
 */
#include "QVAddressManager/Model/QVAddressRequests.h"

OBJC_REGISTER(QVAddressListRequest);
OBJC_REGISTER(QVAddressSaveRequest);
OBJC_REGISTER(QVAddressDeleteRequest);

nlohmann::json QVAddressListRequest::modelToJSONObject() const {
    nlohmann::json object = {{"type", type}};
    if (provinceId) object["provinceId"] = *provinceId;
    return object;
}

nlohmann::json QVAddressSaveRequest::modelToJSONObject() const {
    nlohmann::json object = {{"shipAddressId", shipAddressId}, {"dft", dft}};
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"name", &name},           {"mobile", &mobile},       {"provinceId", &provinceId},
        {"provinceName", &provinceName}, {"cityId", &cityId}, {"cityName", &cityName},
        {"districtId", &districtId}, {"districtName", &districtName}, {"townId", &townId},
        {"townName", &townName},   {"address", &address},     {"userId", &userId},
    };
    // Only an unset text is skipped; one set to "" is still sent as "".
    for (const auto& [key, value] : texts)
        if (*value) object[key] = **value;
    return object;
}

void QVAddressSaveRequest::fillFromModel(const QVAddressModel& model, const std::optional<std::string>& user) {
    shipAddressId = model.shipAddressId;
    name = model.name();
    mobile = model.mobile();
    // Ids are copied as optionals, so an unset id stays out of the parameters, whereas an unset
    // name arrives as "".
    provinceId = model.provinceId;
    provinceName = model.provinceName();
    cityId = model.cityId;
    cityName = model.cityName();
    districtId = model.districtId;
    districtName = model.districtName();
    townId = model.townId;
    townName = model.townName();
    address = model.address();
    dft = model.dft;
    userId = user;
}
