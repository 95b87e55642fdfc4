// Account deregistration: POST "/xhr/front/user/register/cancel".
#pragma once

#include <optional>
#include <string>

#include "QVNetworking/QVBaseRequest.h"

// Names the deregistration path and maps the answer to a plain QVNetBaseModel. The HTTP method is
// not overridden, so it comes from QVBaseRequest.
class QVUserUnregistRequest : public QVBaseRequest {
    OBJC_CLASS(QVUserUnregistRequest, QVBaseRequest)
public:
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/register/cancel"; }
    QVRootClass responseRootMapping() const override { return QVRootClass::of<QVNetBaseModel>(); }
};
