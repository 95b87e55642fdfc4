// The bank-card (UnionPay) payment control's calls the cashier relies on,
// over the channel simulator.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class NSURL;
class UIViewController;

// code: "success", "fail" or "cancel"; data: what the control adds (unused).
using UPPaymentResultBlock = std::function<void(const std::string& code, const nlohmann::json& data)>;

class UPPaymentControl {
public:
    static UPPaymentControl& defaultControl();

    // Opens the wallet app (or the control's own page) with the pay string;
    // the answer comes back as "<scheme>://uppayresult?code=…".
    bool startPay(const std::string& tn, const std::string& schemeStr, const std::string& mode,
                  const std::shared_ptr<UIViewController>& viewController);

    // Reads an "uppayresult" callback URL; other URLs are not answered.
    void handlePaymentResult(const std::shared_ptr<NSURL>& url, UPPaymentResultBlock completionBlock);
};
