// The bridge screen ("zuderezado://qvpaysdk"): the payment framework's
// cashier, given the merchant credentials and the order from the route's
// parameters. Its result closes the bridge and opens the result page: the
// caller's H5 page when it gave one, else the app's own.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "qvpaySdk/UnionPayViewController.h"

class QVPaySDKViewController : public UnionPayViewController,
                               public LWRouteTargetProtocol,
                               public LWContainerViewControllerProtocol,
                               public PayResultDelegate {
    OBJC_CLASS(QVPaySDKViewController, UnionPayViewController)
public:
    static constexpr const char* kURLPath = "zuderezado://qvpaysdk";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    // Route parameters, as they came when they were strings.
    std::optional<std::string> orderId, channelTradeSn, outTradeNo, totalPrice, extInfo, payResultQueryTimeout,
        payResultURL, orderType;
    bool havePush = false;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    void zAdiResult(const std::string& result) override;
    void jumpToRouter(bool success);
    void paySDKBack();

private:
    // The router may show the screen (loading its view) before it hands over
    // the route: the order is entered once both have happened.
    void enterOrderWhenReady();
    bool routeReceived_ = false;
    bool orderEntered_ = false;
};
