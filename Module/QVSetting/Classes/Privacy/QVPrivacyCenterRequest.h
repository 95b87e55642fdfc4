// GET "/xhr/front/user/privacy/query": the privacy centre's rows
// (QVPrivacyCenterModel as the envelope's data).
#pragma once

#include "QVNetworking/QVBaseRequest.h"
#include "QVSetting/Classes/Privacy/QVPrivacyCenterModel.h"

// The query takes no parameters, so modelToJSONObject() gives an empty object rather than null.
// The answer's data is mapped to QVPrivacyCenterModel, whose modelWithJSON() returns nullptr when
// that data is not an object.
class QVPrivacyCenterRequest : public QVBaseRequest {
    OBJC_CLASS(QVPrivacyCenterRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/privacy/query"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVPrivacyCenterModel>(); }
    nlohmann::json modelToJSONObject() const override { return nlohmann::json::object(); }
};
