// The reserve confirmation ("zuderezado://reserve" with "sessionId",
// "shop", "item" and "isSpecial"): shows the shop, item, member and rules,
// and submits the reservation on the live confirm bar. A 4025 answer opens
// the captcha and resubmits with its result; success stores the record and
// its detail per member and posts "QVReservationSuccessNotification", also
// when the member has left the screen before the answer came.
//
// While a submission is in flight a further tap starts nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "QVReservation/Reserve/QVReserveRequest.h"
#include "QVReservation/Reserve/QVReserveView.h"

class QVReserveViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVReserveViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://reserve";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void reserve();
    void qvCodeEnvent();
    void queryReservationId();

    const std::shared_ptr<QVReserveView>& selfView();
    bool isReserving() const { return isReserving_; }
    int64_t sessionId() const { return sessionId_; }
    const std::optional<std::string>& qmLogId() const { return qmLogId_; }
    const std::optional<std::string>& virifyCode() const { return virifyCode_; }

    void viewDidLoad() override;

private:
    void showSuccessAlert(const std::shared_ptr<QVReserveModel>& model);
    // Stores the new reservation (its detail with the screen's shop and item,
    // the record), drops the records page and tells the app; none of it needs
    // the screen, which the member may have left while the request ran.
    static void recordReservation(const std::shared_ptr<QVReserveModel>& model,
                                  const std::shared_ptr<QVReservationShopInfo>& shop,
                                  const std::shared_ptr<QVItemModel>& item);
    void reserveFailed(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error);
    void removeContainers(const std::vector<std::string>& classNames);

    int isSpecial_ = 0;
    int64_t sessionId_ = 0;
    std::shared_ptr<QVReservationShopInfo> shopInfoModel_;
    std::shared_ptr<QVItemModel> itemModel_;
    bool isReserving_ = false;
    std::optional<std::string> virifyCode_;
    std::optional<std::string> qmLogId_;
    std::shared_ptr<QVReserveView> selfView_;
};
