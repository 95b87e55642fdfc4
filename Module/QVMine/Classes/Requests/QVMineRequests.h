// The mine tab's three calls on the API host, without parameters of their
// own:
//   QVMineOrderRequest     POST "/xhr/front/user/center/order"    data: the order entries (array, raw)
//   QVMineUserCoinRequest  GET  "/game/userinfo/getUserCoin"      data: one QVMineUserCoinModel
//   QVMineServiceRequest   POST "/xhr/front/user/center/service"  data: the service entries (array, raw)
#pragma once

#include "QVMine/Classes/Models/QVMineModels.h"
#include "QVNetworking/QVBaseRequest.h"

class QVMineOrderRequest : public QVBaseRequest {
    OBJC_CLASS(QVMineOrderRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/center/order"; }
};

class QVMineUserCoinRequest : public QVBaseRequest {
    OBJC_CLASS(QVMineUserCoinRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return "/game/userinfo/getUserCoin"; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVMineUserCoinModel>(); }
};

class QVMineServiceRequest : public QVBaseRequest {
    OBJC_CLASS(QVMineServiceRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "POST"; }
    std::optional<std::string> classRequestPath() const override { return "/xhr/front/user/center/service"; }
};
