// The pickup QR code ("zuderezado://orderqrcode", "提货二维码"): shows the
// order's pickup code for two minutes, renewed from the server at every 30 s
// boundary of the uptime clock, counting down to each renewal; after 120 s,
// or after a failed fetch, the code turns into the expired picture for good.
//
// The 100 ms tick only compares the elapsed time with the renewal it did
// last, so a late tick that crosses a boundary still renews (once), and two
// ticks within one tenth never renew twice.
//
// The code inside the QR symbol is Base64(Base64("<code>:<yyyyMMddHHmmss in
// UTC+8>")) of the device's clock at drawing time.
#pragma once

#include <memory>
#include <string>

#include "Dispatch/Dispatch.h"
#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrder/QRCode/QVQRCodeView.h"

class QVQRCodeViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVQRCodeViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://orderqrcode";
    static constexpr const char* kExpiredText = "已失效,请确认到店后再次进入当前页面";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    ~QVQRCodeViewController() override;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;

    const std::shared_ptr<QVQRCodeView>& selfView();
    const std::string& orderId() const { return orderId_; }
    const std::string& pickUpCode() const { return pickUpCode_; }
    bool isExpired() const { return expired_; }
    // The codes drawn so far, in order (each renewal that drew one).
    const std::vector<std::string>& shownCodes() const { return shownCodes_; }

    // The text inside the QR symbol for a code at a moment (seconds since 1970).
    static std::string payloadForCode(const std::string& code, double wallSeconds);

    void toShowQRcode(const std::string& orderId);
    void refreshQrcode(const std::string& code);
    void codeInvalid();
    void setRemainPayTime(int64_t tenths);
    void cancelTimer();

private:
    void gcdTimerUpdateQrcodeString();
    void codeStep();
    void startWhenReady();
    bool routeReceived_ = false;
    bool started_ = false;

    std::shared_ptr<QVQRCodeView> selfView_;
    std::string orderId_;
    std::string pickUpCode_;
    double timeInterval_ = 0;
    dispatch_source_t timer_;
    bool expired_ = false;
    std::vector<std::string> shownCodes_;
};
