/*
 * Reads the pay query's answer into a paySuccess flag, so the result page gets one bool whatever
 * JSON type the server used.
 */
#include "QVOrder/QVOrderPayResultRequest.h"

OBJC_REGISTER(QVPayConsequentModel);
OBJC_REGISTER(QVPayResultModel);
OBJC_REGISTER(QVOrderPayResultRequest);

std::shared_ptr<QVPayConsequentModel> QVPayConsequentModel::modelWithJSON(const nlohmann::json& data) {
    if (!data.is_object()) return nullptr;
    auto model = std::make_shared<QVPayConsequentModel>();
    auto it = data.find("paySuccess");
    // A missing key, null, array or object keeps the default false, so an unclear answer counts as
    // unpaid.
    if (it != data.end()) {
        if (it->is_boolean()) model->paySuccess = it->get<bool>();
        else if (it->is_number()) model->paySuccess = it->get<double>() != 0;
        else if (it->is_string()) model->paySuccess = it->get<std::string>() == "1" || it->get<std::string>() == "true";
    }
    return model;
}
