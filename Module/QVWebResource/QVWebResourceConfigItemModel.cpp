/*
 * Reads one manifest entry into a model without failing: a field that is missing or of the wrong
 * type leaves that member at its default.
 */
#include "QVWebResource/QVWebResourceConfigItemModel.h"

#include <cmath>
#include <limits>

QVWebResourceConfigItemModel QVWebResourceConfigItemModel::modelWithJSON(const nlohmann::json& value) {
    QVWebResourceConfigItemModel model;
    if (!value.is_object()) return model;
    if (auto it = value.find("version"); it != value.end()) {
        if (it->is_number_integer()) {
            model.version = it->get<long>();
        } else if (it->is_number_float()) {
            // Converting NaN, infinity or a value outside long's range is undefined, so those keep
            // version 0; 3.9 is cut to 3.
            const double v = it->get<double>();
            if (std::isfinite(v) && std::fabs(v) < static_cast<double>(std::numeric_limits<long>::max()))
                model.version = static_cast<long>(v);
        }
    }
    if (auto it = value.find("url"); it != value.end() && it->is_string()) model.url = it->get<std::string>();
    if (auto it = value.find("md5"); it != value.end() && it->is_string()) model.md5 = it->get<std::string>();
    return model;
}
