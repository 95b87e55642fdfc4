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

std::string QVOrderText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int64_t QVOrderInteger(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return 0;
    auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) return static_cast<int64_t>(it->get<double>());
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_string()) {
        const std::string t = it->get<std::string>();
        char* end = nullptr;
        const long long v = std::strtoll(t.c_str(), &end, 10);
        return end == t.c_str() ? 0 : v;
    }
    return 0;
}

double QVOrderDouble(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return 0;
    auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0;
}

bool QVOrderBool(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return false;
    auto it = object.find(key);
    if (it == object.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return false;
}

std::optional<nlohmann::json> QVOrderArray(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return std::nullopt;
    return *it;
}

std::shared_ptr<UIImage> QVOrderImage(const std::string& name) { return UIImage_jq_imageNamed(name, "QVOrder"); }

void QVOrderNetOffLineCheck(const std::shared_ptr<UIView>& view) {
    if (KVReachability::sharedReachability()->status() == KVReachabilityStatus::NotReachable)
        showToastWithText(view, kQVOrderOfflineText);
}

bool QVOrderShowCustomError(const std::shared_ptr<UIView>& view, const NSErrorPtr& error,
                            const std::shared_ptr<NSURLSessionDataTask>& task, bool showsSoldOutMessage) {
    if (!error) return false;
    const std::string& message = error->domain;
    switch (error->code) {
        case 0: {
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
    if (QVOrderTrack::errorMsgOfTask(task, error).find("code = " + code) != std::string::npos) return std::nullopt;
    return "code = " + code;
}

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

std::string QVOrderPayResultPageURL() { return QVNetConfig::sharedInstance()->getH5Host() + "/qv/payResult?appConfig=1_1_1"; }
