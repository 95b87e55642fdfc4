/*
 * Connects the statistics engine to the app: it fills the engine's settings, answers its questions
 * about page, account and network, and sends its batches. The first instance() call queues
 * configure on the engine's own queue, where the settings are written and this object becomes the
 * delegate. Normal and realtime batches then share uploadData, which refuses them while uploads
 * are suspended or stopped. The suspension flag is guarded by a private concurrent queue, the list
 * of recorded one-time events by a mutex, and the stop flag is atomic.
 */
#include "QVStatistics/QVStatisticsConfig.h"

#include <algorithm>

#include "Foundation/NSBundle.h"
#include "JQDeviceKit/UIDevice+JQDevice.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/JQBaseController.h"
#include "Kits/Bugly/Bugly.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWNavigationController.h"
#include "Net/KVReachability.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/UIViewController+OVStatistics.h"
#include "QVLog/QVLogger.h"
#include "QVStatistics/QVStatisticAppRequest.h"
#include "QVStatistics/QVTrackingDB.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/UIDevice.h"
#include "UIKit/UITabBarController.h"

namespace {

// A missing key or a value that is not a string gives an empty string, so the version text is
// still built, only with a gap.
std::string infoString(const char* key) {
    const nlohmann::json value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

// An empty id counts as no user, so the engine gets nullopt and not an empty account.
std::optional<std::string> currentUserId() {
    auto user = QVUserManager::currentUser();
    if (user && user->userId() && !user->userId()->empty()) return *user->userId();
    return std::nullopt;
}

std::optional<std::string> currentUserMobile() {
    auto user = QVUserManager::currentUser();
    return user ? user->mobile() : std::nullopt;
}

}  // namespace

std::shared_ptr<QVStatisticsConfig> QVStatisticsConfig::instance() {
    static const std::shared_ptr<QVStatisticsConfig> config = [] {
        auto made = std::make_shared<QVStatisticsConfig>();
        // configure calls shared_from_this, which needs an owning shared_ptr, so it cannot run in
        // the constructor. The static's initialization makes this happen once, even with several
        // threads calling.
        made->configure();
        return made;
    }();
    return config;
}

dispatch_queue_t QVStatisticsConfig::concurrentQueue() {
    static const dispatch_queue_t queue = dispatch_queue_create("com.brisval.ovstatistics", DISPATCH_QUEUE_CONCURRENT);
    return queue;
}

void QVStatisticsConfig::configure() {
    std::weak_ptr<QVStatisticsConfig> weak = shared_from_this();
    // The barrier keeps other blocks of the engine's queue from running while the settings are
    // half written. instance() does not wait for it, so the settings may not be in place yet when
    // it returns.
    dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        OVSAdditionalLogger::setBlock([](int level, const char* file, int line, const char* prefix,
                                         const std::string& message) { jq_ALLog(level, file, line, prefix, message); });
        OVSConfig& config = OVSConfig::sharedInstance();
        auto device = UIDevice::currentDevice();
        config.setProjectPrefix("QV");
        config.setOS_V("iOS " + device->systemVersion());
        config.setApp_v("QV " + infoString("CFBundleShortVersionString") + "/" + infoString("CFBundleVersion"));
        config.setCh_Id(std::string("AppStore"));
        config.setEventUploadMax(100);
        config.setModel_Id(deviceModel(*device));
        config.setUuid(uniqueGlobalDeviceId(*device));
        config.setAccount(currentUserId());
        config.setAbtest_info(std::string());
        config.setSkipMark({});
        config.setUniversalPage({"tcatelev2"});
        const auto period = QVTrackingDB::periodFromConfig(QVTrackingDB::sharedDB()->config());
        // The flag is only ever set, never cleared, so resume() does not reopen uploads that the
        // tracking resource has stopped.
        if (period.serverCallStop) self->serverCallStop_ = true;
        config.setUpdateSessionPeriod(period.seconds);
        OVStatistics::sharedInstance()->setDelegate(self);
        self->newDeviceStat();
        self->loadPagename();
    });
}

OVSPageSchemePtr QVStatisticsConfig::ovsTopvcScheme() {
    std::shared_ptr<UIViewController> top = JQRouter::instance()->topVisibleViewController();
    if (!top) return nullptr;
    // When the tab bar controller is on top, the page is looked up inside the selected tab: the
    // first controller of its container's root navigation, not the last one pushed. An empty stack
    // means no page.
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(top);
        tabs && top->isKindOfClass(objc::lookUpClass("QVTabBarController"))) {
        auto selected = tabs->selectedViewController();
        if (auto container = std::dynamic_pointer_cast<LWContainerViewController>(selected)) {
            auto navigation = container->rootNavigationController();
            if (!navigation || navigation->viewControllers().empty()) return nullptr;
            top = navigation->viewControllers().front();
        }
    }
    // Only JQBaseController pages have their scheme read; a tab bar whose selected tab is not a
    // container has to pass this check itself.
    if (!top || !top->isKindOfClass(JQBaseController::class_())) return nullptr;
    return ovs_pageScheme(*top);
}

void QVStatisticsConfig::ovsUploadData(const nlohmann::json& envelope, OVSUploadCompletion complete) {
    uploadData(envelope, std::move(complete));
}

void QVStatisticsConfig::ovsUploadRealtimeData(const nlohmann::json& envelope, const std::string&,
                                               OVSUploadCompletion complete) {
    uploadData(envelope, std::move(complete));
}

void QVStatisticsConfig::ovsLiveUpdateData() {
    OVSConfig& config = OVSConfig::sharedInstance();
    config.setCh_Id(std::string("AppStore"));
    config.setAbtest_info(std::string());
    config.setAccount(currentUserMobile());
    config.setUid(currentUserId());
}

std::optional<int> QVStatisticsConfig::ovsNetworkReachabilityStatus() {
    return static_cast<int>(KVReachability::sharedReachability()->status());
}

void QVStatisticsConfig::suspend() {
    // Writes are barriers and isSuspending reads with a sync block, so a read sees each suspend or
    // resume queued before it. The block holds a strong reference, which keeps the object alive
    // until it has run.
    dispatch_barrier_async(concurrentQueue(), [self = shared_from_this()] { self->suspending_ = true; });
}

void QVStatisticsConfig::resume() {
    dispatch_barrier_async(concurrentQueue(), [self = shared_from_this()] { self->suspending_ = false; });
}

bool QVStatisticsConfig::isSuspending() {
    bool value = false;
    // Waits for the barriers queued earlier. Calling this from a barrier block on the same queue
    // would deadlock.
    dispatch_sync(concurrentQueue(), [&] { value = suspending_; });
    return value;
}

void QVStatisticsConfig::uploadData(const nlohmann::json& batch, OVSUploadCompletion complete) {
    // The completion is called at once with false and no request is made, so the caller gets an
    // answer on this path too.
    if (isSuspending() || serverCallStop_) {
        complete(false);
        return;
    }
    auto request = std::make_shared<QVStatisticAppRequest>();
    // A batch that is not a JSON object, such as an array or null, is sent as an empty object.
    request->eventData = batch.is_object() ? batch : nlohmann::json::object();
    request->startWithSuccess(
        [complete](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any&) { complete(true); },
        [complete](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr& error) {
            Bugly::reportError(error);
            complete(false);
        });
}

void QVStatisticsConfig::newDeviceStat() {
    // The list lives in memory and starts empty, so it prevents a second event within one run of
    // the app, not across launches.
    if (!isNewDevice(*UIDevice::currentDevice()) || hasStatEvent("special_newdevice")) return;
    statEvent("special_newdevice");
    // configure calls this inside its barrier block; the hop to the main queue makes the recording
    // happen outside that block.
    dispatch_async(dispatch_get_main_queue(), [] { OVStatistics::sharedInstance()->recordEvent("special_newdevice"); });
}

bool QVStatisticsConfig::hasStatEvent(const std::string& name) {
    std::lock_guard lock(listMutex_);
    return std::find(hasStatList_.begin(), hasStatList_.end(), name) != hasStatList_.end();
}

void QVStatisticsConfig::statEvent(const std::string& name) {
    std::lock_guard lock(listMutex_);
    hasStatList_.push_back(name);
}

// Hands the engine an empty table of page names, replacing one set earlier.
void QVStatisticsConfig::loadPagename() { OVSConfig::sharedInstance().setSchemePagenameDic(std::map<std::string, std::string>{}); }
