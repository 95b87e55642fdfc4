/*
 * Fills a response envelope from a JSON object and prints it back as text. Copying and taking both
 * go through the virtual setValuesFromJSON; taking first raises a flag so that the base only
 * points at the body's data, and moves the value once the overrides have run. The body must
 * therefore stay in place and unchanged during that call.
 */
#include "QVNetworking/QVNetBaseModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

OBJC_REGISTER(QVNetBaseModel);

namespace {

// A number, or a string that holds one, as a 32-bit code; nullopt otherwise.
std::optional<int32_t> codeValue(const nlohmann::json& value) {
    double number = 0;
    if (value.is_number_integer()) {
        // Unsigned values above the int64_t maximum are clamped before the cast, so they fail the
        // range check below instead of wrapping to a negative code.
        const int64_t n = value.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(
                                                           value.get<uint64_t>(), std::numeric_limits<int64_t>::max()))
                                                     : value.get<int64_t>();
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return static_cast<int32_t>(n);
    }
    if (value.is_number_float()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        char* end = nullptr;
        number = std::strtod(text.c_str(), &end);
        // strtod must consume the whole text: "2000" is accepted, "2000x" stops early and is
        // refused.
        if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Checked before the cast, since converting an out-of-range or NaN double is undefined. The
    // cast drops the fraction, so "12.9" gives 12.
    if (!std::isfinite(number) || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(number);
}

}  // namespace

void QVNetBaseModel::setValuesFromJSON(const nlohmann::json& object) {
    if (auto it = object.find("code"); it != object.end()) {
        if (auto code = codeValue(*it)) code_ = *code;
    }
    if (auto it = object.find("message"); it != object.end() && it->is_string()) {
        message_ = it->get<std::string>();
    }
    if (auto it = object.find("data"); it != object.end()) {
        if (takingData_) {
            // The body is the model's to take: data() reads it in place
            // until takeValuesFromJSON moves it over.
            takenData_ = const_cast<nlohmann::json*>(&*it);
        } else {
            data_ = *it;
        }
    }
}

void QVNetBaseModel::takeValuesFromJSON(nlohmann::json& object) {
    takingData_ = true;
    setValuesFromJSON(object);
    takingData_ = false;
    // Null when the body had no data or an override called setData, whose value then stays.
    if (takenData_) {
        data_ = std::move(*takenData_);
        takenData_ = nullptr;
    }
}

std::string QVNetBaseModel::description() const {
    nlohmann::json json = {{"code", code_}, {"message", message_}, {"data", data_}};
    return "<" + className() + "> " + json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
