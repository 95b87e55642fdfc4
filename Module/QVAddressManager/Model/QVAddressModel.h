// A delivery address of the member, as the server keeps it, and the list
// answer that carries them. Addresses travel between screens only in their
// JSON form (toJSONObject / modelWithJSON).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QVAddressModel {
public:
    // Reads a server or screen object with a type test per field: a text
    // counts only when it is a string, the id is the integer value of a
    // number or a numeric string (else 0), a flag is a boolean, a non-zero
    // number or the text "true"/"1". nullptr when the value is no object.
    static std::shared_ptr<QVAddressModel> modelWithJSON(const nlohmann::json& object);
    // The sixteen keys; unset ids and fullAddress left out; the seven texts
    // always present (possibly empty).
    nlohmann::json toJSONObject() const;
    std::string toJSONString() const { return toJSONObject().dump(); }

    // Whether the detail address keeps to the characters a delivery label
    // takes: ASCII digits and letters, CJK ideographs U+4E00-U+9FA5, '-' and
    // ' '. The empty address passes.
    bool isAddressValid() const;
    static bool validCharacter(char16_t unit);

    int32_t shipAddressId = 0;
    std::optional<std::string> provinceId, cityId, districtId, townId, fullAddress;
    bool dft = false;
    bool selected = false;
    bool grey = false;

    // Texts read back as "" when unset.
    std::string name() const { return name_.value_or(""); }
    std::string mobile() const { return mobile_.value_or(""); }
    std::string provinceName() const { return provinceName_.value_or(""); }
    std::string cityName() const { return cityName_.value_or(""); }
    std::string districtName() const { return districtName_.value_or(""); }
    std::string townName() const { return townName_.value_or(""); }
    std::string address() const { return address_.value_or(""); }
    bool isNameSet() const { return name_.has_value(); }
    void setName(std::optional<std::string> v) { name_ = std::move(v); }
    void setMobile(std::optional<std::string> v) { mobile_ = std::move(v); }
    void setProvinceName(std::optional<std::string> v) { provinceName_ = std::move(v); }
    void setCityName(std::optional<std::string> v) { cityName_ = std::move(v); }
    void setDistrictName(std::optional<std::string> v) { districtName_ = std::move(v); }
    void setTownName(std::optional<std::string> v) { townName_ = std::move(v); }
    void setAddress(std::optional<std::string> v) { address_ = std::move(v); }
    bool isDefault() const { return dft; }
    bool isSelected() const { return selected; }

private:
    std::optional<std::string> name_, mobile_, provinceName_, cityName_, districtName_, townName_, address_;
};

// The list answer: each element the JSON object of one address, as received.
class QVAddressListModel {
public:
    // nullptr when the value is no object; a "list" that is no array counts
    // as an empty list.
    static std::shared_ptr<QVAddressListModel> modelWithJSON(const nlohmann::json& object);
    nlohmann::json list = nlohmann::json::array();
};
