// The event recorder every screen reports to. It owns the statistics queues and
// the upload timer, learns the current page from its delegate, gives every
// event its page context (previous and current page, return flag, position
// chain, mark, sequence text, unique timestamp) and hands it to a record
// factory, which completes and stores it on the statistics queue. Events
// recorded while no page is known wait in a bounded early list and are
// replayed at the next page change.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Dispatch/Dispatch.h"
#include "OVStatistics/Event/OVSEventModel.h"
#include "OVStatistics/OVStatisticsDelegate.h"

class UIViewController;
class UIView;
struct OVSTacModel;

// The values of one record operation; anything unset is nil.
struct OVSRecordValues {
    OVSText event_name, fromview, frompage, locpage, event_action, page_name, is_return, click_type, topage,
        log_source, abtest_dis, mi;
    bool realtime = false;
    unsigned long recordtopagetype = 0;
    OVSEventPropertyPtr eventProperty;
    nlohmann::json parameters;  // null or an object
    std::string event_id;       // kept when an early event is replayed
};

class OVStatistics {
public:
    static std::shared_ptr<OVStatistics> sharedInstance();
    // "com.brisval.ovstatistics" (concurrent): every change of the event
    // queue runs there as a barrier block.
    static dispatch_queue_t ovsConcurrentQueue();
    // "com.brisval.ovstatistics.timer" (serial): the recorder's start-up.
    static dispatch_queue_t ovsSerialQueue2();

    std::shared_ptr<OVStatisticsDelegate> delegate() const;
    void setDelegate(const std::shared_ptr<OVStatisticsDelegate>& delegate);

    // ---- record operations
    // The full operation.
    void recordEvent(const OVSRecordValues& values);
    // The same after looking up the per-event defaults for the name.
    void recordEventWithDefaults(OVSRecordValues values);
    void recordEvent(const std::string& name);
    void recordEvent(const std::string& name, const nlohmann::json& parameters);
    void recordEventPageName(const std::string& name, const std::string& pageName,
                             const nlohmann::json& parameters = nullptr);
    void recordNotopageEvent(const std::string& name, const nlohmann::json& parameters = nullptr);
    void recordTK(const std::string& name, const nlohmann::json& parameters = nullptr);
    void recordNTK(const std::string& name, const nlohmann::json& parameters = nullptr);
    void recordRTK(const std::string& name, const nlohmann::json& parameters = nullptr);
    void recordRNTK(const std::string& name, const nlohmann::json& parameters = nullptr);
    // A web page's event: a JSON text or an object.
    void recordH5EventJson(const nlohmann::json& event);
    void recordEventModel(const OVSEventModel& model);
    // Without page context: action "special", page name "default".
    void asyncRecordEvent(const std::string& name, const nlohmann::json& parameters);
    // Replays an event of the early list through the full operation.
    void recordEarlyEventAgain(const OVSEventModelPtr& event);

    // ---- page operations
    void refreshPage();
    void refreshToPage(const OVSPageSchemePtr& page);
    OVSPageSchemePtr refreshToHTTPPage(const std::string& address);
    void ovsviewDidAppear(const std::shared_ptr<UIViewController>& controller, const std::function<void()>& viewEvent);
    void ovsViewDidLoad();
    void navControllerBackPanGestureHandlerReceiveCancel(bool canceled);
    void handleViewtime(const OVSPageSchemePtr& page);
    void refreshTopageSpecialEvent();
    void cleanSpecialEvent();
    void refreshEarlyEvent();

    // ---- automatic click tracking
    void recordView(UIView& view);
    void recordCUniversalView(UIView& view);
    void recordSUniversalView(UIView& view);
    // A click described by code; nothing for a null model.
    void recordEventTacModel(const std::string& name, const OVSTacModel* model);

    // ---- timer and suspension
    void onTimer();
    // Stops timer sends; waiting clicks are stored without a destination
    // page, a send starts and the queue file is rewritten, all in the one
    // block on the statistics queue (so a later flush() finds them done).
    void ovs_suspend();
    void resume();
    bool isSuspended() const { return isSuspended_; }

    // ---- application lifecycle (the launch module calls these)
    // Records the launching event.
    void didFinishLaunchingCallBack();
    // Records the background event, then suspends.
    void didEnterBackgroundCallBack();
    // Records the foreground event, then resumes.
    void willEnterForegroundCallBack();
    // Suspend.
    void willTerminateCallBack();
    void willResignActiveCallBack();
    // The event names the callbacks record; none is set until a host sets
    // it, and an unset name records nothing.
    void recordFinishLaunching(const std::string& name);
    void recordEnterBackground(const std::string& name);
    void recordEnterForeground(const std::string& name);
    void recordTerminate(const std::string& name);
    void recordViewtime(const std::string& name);
    // Time spent on the page left: not recorded.
    void recordLocpageViewtime() {}

    // Waits (real time) until the statistics queue has run everything
    // submitted before the call and every stored event is in the queue file.
    // Never call it from the statistics queue.
    bool flush(double timeoutSeconds = 5);

    static nlohmann::json obj2Dic(const nlohmann::json& value);

private:
    OVStatistics() = default;
    void loadOVS();
    void refreshSeqList(const OVSPageSchemePtr& page);
    void refreshMark(const OVSPageSchemePtr& page);
    void handleAwakeEventJpmList(const OVSPageSchemePtr& page);
    void handleAwakeEventMark(const OVSPageSchemePtr& page);
    bool awakeIsTopage(const OVSPageSchemePtr& page, const OVSJqPositionModelPtr& node) const;
    void recordUniversal(UIView& view, const char* action);

    std::weak_ptr<OVStatisticsDelegate> delegate_;
    mutable std::mutex delegateMutex_;
    OVSText lifecycleKey(OVSText OVStatistics::*key) const;
    void setLifecycleKey(OVSText OVStatistics::*key, const std::string& name);

    dispatch_source_t timer_;
    bool isSuspended_ = false;
    mutable std::mutex keysMutex_;  // the five event names
    OVSText backgroundKey_, foregroundKey_, terminateKey_, launchingKey_, viewtimeKey_;
};

// A query split at "&" into decoded name/value pairs.
std::map<std::string, std::string> OVSDictionaryFromQuery(const std::string& query);
