// The cashier: pays one order. A host app subclasses it, pushes it onto a
// navigation controller (hiding that controller's bar while the cashier
// shows its own), then, after the superclass's viewDidLoad, sets the result
// delegate, calls orderPayInit and orderPay. Exactly one result text comes
// back through zAdiResult (CashierResultCode.h), on the main thread, as the
// cashier pops itself. "200" means the payment host confirmed the order paid.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Kits/PayChannels/WXApi.h"
#include "UIKit/NSIndexPath.h"
#include "UIKit/UITableView.h"
#include "UIKit/UIViewController.h"
#include "qvpaySdk/CashierResultCode.h"
#include "qvpaySdk/QVPayExport.h"

class NSTimer;
struct NSNotification;
class UIActivityIndicatorView;
class UIButton;
class UILabel;
class UINavigationBar;
class UIImage;

// The merchant's side of a payment.
class QVPAY_EXPORT OrderPayDelegate {
public:
    virtual ~OrderPayDelegate() = default;
    virtual void orderPayInit(const std::string& appId, const std::string& appKey, const std::string& appSecret) = 0;
    virtual void orderPay(const std::optional<std::string>& tn, const std::optional<std::string>& salesId,
                          const std::optional<std::string>& amtSum, const std::optional<std::string>& extInfo) = 0;
};

// Receives the single result text of an order.
class QVPAY_EXPORT PayResultDelegate {
public:
    virtual ~PayResultDelegate() = default;
    virtual void zAdiResult(const std::string& result) = 0;
};

// The bank page hands its result text back through this.
class QVPAY_EXPORT BankResultDelegate {
public:
    virtual ~BankResultDelegate() = default;
    virtual void sendValue(const std::string& result) = 0;
};

class QVPAY_EXPORT UnionPayViewController : public UIViewController,
                                            public OrderPayDelegate,
                                            public BankResultDelegate,
                                            public WXApiDelegate,
                                            public UITableViewDataSource,
                                            public UITableViewDelegate {
    OBJC_CLASS(UnionPayViewController, UIViewController)
public:
    UnionPayViewController();
    ~UnionPayViewController() override;

    // --- The contract.
    void setDelegate(const std::shared_ptr<PayResultDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<PayResultDelegate> delegate() const { return delegate_.lock(); }
    void orderPayInit(const std::string& appId, const std::string& appKey, const std::string& appSecret) override;
    void orderPay(const std::optional<std::string>& tn, const std::optional<std::string>& salesId,
                  const std::optional<std::string>& amtSum, const std::optional<std::string>& extInfo) override;
    // A result reported while no delegate was set (or the delegate was
    // gone), kept until the host asks for it once.
    static std::optional<std::string> takeUndeliveredResult();

    // The single report: the first call of an order pops the cashier and
    // hands the text to the delegate on the main thread; later calls do
    // nothing. Any thread.
    void back(const std::string& result);
    void back(const CashierResult& result) { back(result.text()); }
    bool hasReported() const;
    // Whether this cashier holds the current order (the last orderPay).
    bool isCurrentCashier() const;

    // --- The payment host (form requests; answers on the session's queue).
    void reqPay(const std::string& tn, const std::string& payType);
    void payResultNotice(const std::string& respCode, const std::string& respMsg);
    void queryPayResult();
    // Lower-case hex MD5 of the text followed by the merchant key; nothing for no text.
    std::optional<std::string> md5String(const std::optional<std::string>& text) const;

    // --- Channels.
    void ZAdiSubmit(const id& sender);
    void getPayResult(const NSNotification& notification);
    void onResp(const std::shared_ptr<BaseResp>& resp) override;
    void dealWithAlipyResultWith(const nlohmann::json& resultDic);
    void dealWithUnionPayResultWith(const std::string& code, const nlohmann::json& data);
    void toWebViewPage(const std::string& pageUrl);
    void sendValue(const std::string& result) override;
    void navigationBackButton(const id& sender);

    // --- The screen.
    void layoutVCSubView();
    void startLoading();
    void stopLoading();
    void showToast(const std::optional<std::string>& text);
    // An alert "提示" with the text and one "确定" that only closes it.
    // Any thread.
    void showError(const std::optional<std::string>& text);
    // A button's action for subclasses: selects the button if it is not.
    void btnClick(const id& sender);
    double scaledSystemFontOfSize(double size) const { return size * 72 / 96; }

    // The screen's parts, for subclasses and tests.
    const std::shared_ptr<UILabel>& moneyLable() const { return moneyLable_; }
    const std::shared_ptr<UILabel>& timeLable() const { return timeLable_; }
    const std::shared_ptr<UILabel>& orderLable() const { return orderLable_; }
    const std::shared_ptr<UIButton>& payButton() const { return payButton_; }
    const std::shared_ptr<UITableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UINavigationBar>& cashierNavigationBar() const { return navigationBar_; }
    const std::optional<NSIndexPath>& lastPath() const { return lastPath_; }
    size_t loadingOverlayCount() const { return overlays_.size(); }
    const std::vector<std::string>& list() const { return list_; }
    const std::string& orderTn() const { return orderTn_; }
    // The text of the toast on screen ("" when none).
    std::string kvToastText() const;

    // Seconds left to pay (shared by the process's one cashier).
    static long long secondsCountDown();
    static bool requestPayFlag();

    // --- Lifecycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // --- Table.
    long numberOfSectionsInTableView(UITableView* tableView) override { return 1; }
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override { return 4; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override { return 44; }
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override { return 8; }
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    friend struct UnionPayViewControllerAccess;
    std::shared_ptr<UnionPayViewController> self();
    void APPWillResignActive();
    void APPWillEnterForeground();
    void countDownAction();
    void showCountdown();
    void stopCountdown();
    void handOff(const std::string& payType, const nlohmann::json& data);
    // A channel said "paid": the payment host must confirm it before the
    // host app hears "200". A host that has no payment yet is asked again a
    // few times (its settlement may trail the channel's answer); still none,
    // the outcome is reported as open ("15099").
    void confirmPaidWithHost();
    // One result query, under an overlay the caller put up and the answer
    // takes down. `attempt` counts the confirmation's queries from 0.
    void sendQuery(bool confirmsChannel, int attempt);
    void handlePayAnswer(long status, const std::optional<NSData>& body, bool transportError,
                         const std::string& payType);
    void addNavigationBar(CGFloat y);
    void addMoneyLabel(CGFloat y);
    void addTimeLabel(CGFloat y);
    void addPayType(CGFloat y);
    void addSubmitBtn(CGFloat y);
    void restoreHostNavigationBar();

    std::string orderTn_;
    std::string salesId_;
    std::string amtSum_;
    std::optional<std::string> extInfo_;
    std::string appId_;
    std::string appKey_;
    std::string appSecret_;
    bool appIdSet_ = false;

    std::shared_ptr<UILabel> moneyLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> orderLable_;
    std::shared_ptr<UIButton> payButton_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    std::vector<std::pair<std::shared_ptr<UIView>, std::shared_ptr<UIActivityIndicatorView>>> overlays_;
    std::shared_ptr<UIView> toast_;
    uint64_t toastGeneration_ = 0;

    std::weak_ptr<UnionPayViewController> wself_;
    std::weak_ptr<PayResultDelegate> delegate_;
    std::vector<std::string> list_;
    std::optional<NSIndexPath> lastPath_;
    std::shared_ptr<NSTimer> countDownTimer_;
    double backGroundTimeStamp_ = 0;
    bool observingRelay_ = false;
    bool observingApp_ = false;
    // What the host's navigation bar looked like before the cashier styled it.
    bool hostBarSaved_ = false;
    std::optional<UIColor> hostBarTint_;
    std::shared_ptr<UIImage> hostBarShadow_;
};
