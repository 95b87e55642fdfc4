// The outside reservation platforms page from the server
// ("/xhr/front/mall/reservation/third/party/page"): an announcement, a
// disclaimer, the platforms in display order and the app route to follow
// when a platform cannot be opened; and the view models the screen builds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QVNetworking/QVBaseRequest.h"
#include "Runtime/Runtime.h"

inline const std::string kQVThirdPartyReservationMallPath = "/xhr/front/mall/reservation/third/party/page";

class QVThirdPartyReservationMallItemModel : public NSObject {
    OBJC_CLASS(QVThirdPartyReservationMallItemModel, NSObject)
public:
    static constexpr int64_t kTypeMiniProgram = 2;
    int64_t type = 0;  // 2: a WeChat mini program; else an app opened by its URL scheme
    std::optional<std::string> iconUrl;
    std::optional<std::string> name;
    std::vector<std::string> desc;
    std::optional<std::string> iosSchemeUrl;
    std::optional<std::string> miniProgramId;
    std::optional<std::string> miniProgramPath;

    static std::shared_ptr<QVThirdPartyReservationMallItemModel> modelWithJSON(const nlohmann::json& object);
};

class QVThirdPartyReservationMallModel : public NSObject {
    OBJC_CLASS(QVThirdPartyReservationMallModel, NSObject)
public:
    std::optional<std::string> announcement;
    std::optional<std::string> disclaimer;
    std::vector<std::shared_ptr<QVThirdPartyReservationMallItemModel>> reservationPlatformList;
    std::optional<std::string> failureUrl;

    static std::shared_ptr<QVThirdPartyReservationMallModel> modelWithJSON(const nlohmann::json& object);
};

class QVThirdPartyReservationMallRequest : public QVBaseRequest {
    OBJC_CLASS(QVThirdPartyReservationMallRequest, QVBaseRequest)
public:
    std::optional<std::string> requestType() const override { return "GET"; }
    std::optional<std::string> classRequestPath() const override { return kQVThirdPartyReservationMallPath; }
    QVDataClass responseDataMapping() const override { return QVDataClass::of<QVThirdPartyReservationMallModel>(); }
};

class QVThirdPartyReservationMallItemViewModel : public NSObject {
    OBJC_CLASS(QVThirdPartyReservationMallItemViewModel, NSObject)
public:
    QVThirdPartyReservationMallItemViewModel(std::shared_ptr<QVThirdPartyReservationMallItemModel> model,
                                             std::optional<std::string> pushFailedUrl)
        : model(std::move(model)), pushFailedUrl(std::move(pushFailedUrl)) {}
    std::shared_ptr<QVThirdPartyReservationMallItemModel> model;
    std::optional<std::string> pushFailedUrl;
    bool allowParticipate = true;
};

class QVThirdPartyReservationMallViewModel : public NSObject {
    OBJC_CLASS(QVThirdPartyReservationMallViewModel, NSObject)
public:
    std::shared_ptr<QVThirdPartyReservationMallModel> model;
    std::vector<std::shared_ptr<QVThirdPartyReservationMallItemViewModel>> itemViewModels;

    // Success: the page is kept, the item view models rebuilt, and the block
    // gets YES and the envelope's message; failure: NO and "失败".
    void requestListWithCallBack(std::function<void(bool success, const std::string& message)> callback);
    void config();
};
