/*
 * Turns failed order requests into toasts and reports, passes statistics events to a replaceable
 * recorder, and builds H5 page addresses. QVOrderShowCustomError picks the text by error code,
 * falls back to QVOrderNetOffLineCheck, and ends with a report to Bugly. The recorder is the only
 * changeable state kept here, guarded by one mutex.
 */
#include "QVOrderConfirm/QVOrderConfirmSupport.h"

#include <mutex>

#include "Foundation/NSCharacterSet.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "Net/KVReachability.h"
#include "Net/NSHTTPURLResponse.h"
#include "Net/NSURLSessionTask.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVOrder/QVOrderTrack.h"
#include "UIKit/UIView.h"

std::shared_ptr<UIImage> QVOrderImage(const std::string& name) { return UIImage_jq_imageNamed(name, "QVOrder"); }

void QVOrderNetOffLineCheck(const std::shared_ptr<UIView>& view) {
    if (KVReachability::sharedReachability()->status() == KVReachabilityStatus::NotReachable)
        showToastWithText(view, kQVOrderOfflineText);
}

// The text shown is the error's domain. A null error returns false with nothing reported;
// otherwise the result is true even when no toast appeared.
bool QVOrderShowCustomError(const std::shared_ptr<UIView>& view, const NSErrorPtr& error,
                            const std::shared_ptr<NSURLSessionDataTask>& task, bool showsSoldOutMessage) {
    if (!error) return false;
    const std::string& message = error->domain;
    switch (error->code) {
        case 0: {
            // An error with code 0 may still carry an HTTP 429 response, so the status is checked;
            // without a task or an HTTP response only the offline check remains.
            auto http = task ? std::dynamic_pointer_cast<NSHTTPURLResponse>(task->response()) : nullptr;
            if (http && http->statusCode() == 429) showToastWithText(view, kQVOrderBusyText);
            else QVOrderNetOffLineCheck(view);
            break;
        }
        case 429:
            showToastWithText(view, kQVOrderBusyText);
            break;
        case 4031:
            if (!showsSoldOutMessage) {
                QVOrderNetOffLineCheck(view);
                break;
            }
            // With showsSoldOutMessage set, 4031 is handled like 4030: its message is shown, and
            // an empty one shows nothing.
            [[fallthrough]];
        case 4030:
            if (!message.empty()) showToastWithText(view, message);
            break;
        case 4291:
        case 4292:
        case 4293:
            showToastWithText(view, message.empty() ? std::string(kQVOrderBusyText) : message);
            break;
        default:
            QVOrderNetOffLineCheck(view);
            break;
    }
    Bugly::reportError(error);
    return true;
}

namespace {
std::mutex& statisticsMutex() {
    // Never deleted, like the recorder below, so events recorded during static destruction at exit
    // still find both.
    static auto* m = new std::mutex;
    return *m;
}
QVOrderConfirmStatistics::Recorder& statisticsRecorder() {
    static auto* r = new QVOrderConfirmStatistics::Recorder;
    return *r;
}
}  // namespace

void QVOrderConfirmStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    Recorder recorder;
    {
        std::lock_guard lock(statisticsMutex());
        // Copied under the lock and called after it is released: std::mutex is not recursive, so a
        // recorder that calls back into this class would deadlock. An event under way may thus
        // still reach the old recorder after setRecorder returns.
        recorder = statisticsRecorder();
    }
    if (recorder) recorder(event, parameters);
}

void QVOrderConfirmStatistics::setRecorder(Recorder recorder) {
    std::lock_guard lock(statisticsMutex());
    statisticsRecorder() = std::move(recorder);
}

std::optional<std::string> QVOrderTrackDetail(const std::shared_ptr<NSURLSessionDataTask>& task, const NSErrorPtr& error) {
    if (!error) return std::nullopt;
    const std::string code = std::to_string(error->code);
    // For code 4030, a task message that already contains "code = 4030" gives nullopt, so the code
    // is not repeated.
    if (QVOrderTrack::errorMsgOfTask(task, error).find("code = " + code) != std::string::npos) return std::nullopt;
    return "code = " + code;
}

// Expects the raw value, because % is escaped as well: a&b=1 becomes a%26b%3D1, but %20 becomes
// %2520.
std::string QVOrderQueryValue(const std::string& value) {
    // Unreserved characters stay; everything else (&, =, #, spaces, non-ASCII)
    // is escaped, so an id cannot add or change a page's query fields.
    static const NSCharacterSet unreserved = [] {
        NSCharacterSet set = NSCharacterSet::alphanumericCharacterSet();
        set.addCharactersInString("-._~");
        return set;
    }();
    return stringByAddingPercentEncodingWithAllowedCharacters(value, unreserved);
}

std::string QVOrderDetailPageURL(const std::string& orderId) {
    return QVNetConfig::sharedInstance()->getH5Host() + "/qv/order/detail?orderId=" + QVOrderQueryValue(orderId);
}

std::string QVOrderListPageURL(const std::string& status) {
    return QVNetConfig::sharedInstance()->getH5Host() + "/qv/order/list?status=" + QVOrderQueryValue(status);
}

// The query is fixed, so nothing here needs escaping.
std::string QVOrderPayResultPageURL() { return QVNetConfig::sharedInstance()->getH5Host() + "/qv/payResult?appConfig=1_1_1"; }
