// The app's own pay result page ("zuderezado://payresult"): shows paying,
// paid or failed. It asks the server whether the order is paid; while the
// cashier reported success it asks again once a second until the server says
// paid or the query time is up. Its button leads to the order's H5 detail.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrder/QVPayResultView.h"

class QVPayResultViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVPayResultViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://payresult";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    std::string orderId;
    double payResultQueryTimeout = 0;
    bool isSuc = false;
    double systemTime = 0;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    const std::shared_ptr<QVPayResultView>& selfView();
    void toGetResult(const std::string& orderId);
    void orderListAct(const id& sender);
    // Queries sent so far (each answer decides or asks again).
    int kvQueryCount() const { return queries_; }

private:
    // The router may show the page before it hands over the route: the first
    // query goes once both have happened.
    void queryWhenReady();
    std::shared_ptr<QVPayResultView> selfView_;
    int queries_ = 0;
    bool routeReceived_ = false;
    bool queried_ = false;
};
