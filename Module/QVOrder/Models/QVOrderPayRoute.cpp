/*
 * Requests the pay data of an order and ends in one of two callbacks: success pushes the cashier
 * route, failure shows at most one toast and reports the error. Both callbacks hold only what they
 * need, a copy of the order id or a weak reference to the toast's view, so a pending request does
 * not keep that view alive.
 */
#include "QVOrder/Models/QVOrderPayRoute.h"

#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "Net/NSURLSession.h"
#include "QVNetworking/QVRequestError.h"
#include "QVPaymentCollection/QVOrderPayRequest.h"

void QVOrderPayAgain(const std::string& orderId, const std::shared_ptr<UIView>& toastHost) {
    auto request = std::make_shared<QVOrderPayRequest>();
    request->orderId = orderId;
    std::weak_ptr<UIView> host = toastHost;
    request->startWithSuccess(
        [orderId](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&, const std::any& data) {
            auto pay = QVDataObject<QVOrderPayModel>(data);
            // Data that holds no pay model ends here silently, with neither route nor toast.
            if (!pay) return;
            JQRouter::instance()->pushViewControllerByUrl("zuderezado://qvpaysdk", pay->routeParams(orderId));
        },
        [host](const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
            auto view = host.lock();
            auto http = task ? std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response()) : nullptr;
            // Code 4030 is tested first, so it wins over a 429 status.
            if (view && error && error->code == 4030) showToastWithText(view, QVErrorMessage(error));
            else if (view && http && http->statusCode() == 429) showToastWithText(view, "请稍后重试！");
            if (error) Bugly::reportError(error);
        });
}
