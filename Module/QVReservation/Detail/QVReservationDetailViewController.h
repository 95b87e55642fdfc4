// One reservation record ("zuderezado://reservationdetail" with
// "reservationId"): its result, the lottery time or the pay countdown, shop,
// member, items and share card. A won record leads through the user notice
// and the face or ID-card check to the apply-pay screen; an ordered one to
// its order page.
//
// The detail comes from the cache while the cached copy is valid on the
// corrected server clock, else from the server. When the pay countdown runs
// out the detail is asked again; while the server still answers "pay now"
// with no time left, the asks back off (2 s, 4 s, ... up to a minute)
// instead of repeating at once.
//
// A routed screen loads once its route has named the record (the router
// hands the route over after the view has loaded), and only the answer of
// the newest request is shown.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "QVCommon/OVJQRACTimer.h"
#include "QVCommon/QVBottomPopupView.h"
#include "QVReservation/Detail/QVReservationDetailModel.h"
#include "QVReservation/Detail/QVReservationDetailView.h"
#include "UIKit/UIImageView.h"

inline const std::string kQVIdentityAuthProtocol = "QVIdentityAuthProtocol";
inline const std::string kQVReservationPastTimeNotification = "QVReserfationPastTime";

class QVReservationDetailViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVReservationDetailViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://reservationdetail";
    static constexpr double kMaxRefetchDelay = 60;

    QVReservationDetailViewController() = default;
    ~QVReservationDetailViewController() override;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void loadData();
    void requestData();
    void onDataReady(const std::shared_ptr<QVReservationDetailModel>& model);
    void toOrder();
    void toPay();
    void showAuthAlert();
    // The identity check's result (QVIdentityAuthProtocol).
    void onIdentityAuthResult(bool success);

    int64_t reservationId() const { return reservationId_; }
    // Names the record directly (without a route); it loads with the view.
    void setReservationId(int64_t id) {
        reservationId_ = id;
        recordKnown_ = true;
    }
    const std::shared_ptr<QVReservationDetailModel>& detailModel() const { return detailModel_; }
    const std::shared_ptr<QVReservationDetailView>& selfView() const { return selfView_; }
    const std::shared_ptr<UIImageView>& invalidReservationImageView() const { return invalidReservationImageView_; }
    const std::string& backgroundImageName() const { return backgroundImageName_; }
    const std::shared_ptr<UIImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<UIButton>& resultButton() const { return resultButton_; }
    const std::shared_ptr<QVBottomPopupView>& bottomPopupView() const { return bottomPopupView_; }
    bool isCountingDown() const { return timer_ != nullptr; }
    int expiredRefetches() const { return expiredRefetches_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void startTimerIfNecessary();
    bool countdownTick();
    void updatePage();
    void onRequestErrorOccurred();

    int64_t reservationId_ = 0;
    int isSpecial_ = 0;
    std::shared_ptr<QVReservationDetailModel> detailModel_;
    std::shared_ptr<OVJQRACTimer> timer_;
    std::shared_ptr<QVBottomPopupView> bottomPopupView_;
    std::shared_ptr<UIImageView> bgView_;
    std::shared_ptr<QVReservationDetailView> selfView_;
    std::shared_ptr<UIImageView> invalidReservationImageView_;
    std::shared_ptr<UIButton> resultButton_;
    std::string backgroundImageName_;
    std::string resultURL_;
    bool isFirstAppear_ = false;
    int expiredRefetches_ = 0;
    bool refetchPending_ = false;
    // The record to show is known: set directly or by the route.
    bool recordKnown_ = false;
    // Numbers the detail requests; only the newest one's answer is shown.
    int loadGeneration_ = 0;
};
