/*
 * Gathers the values of an event into an OVSRecordValues, joins them with page and session state,
 * and passes the result to a record factory. The page-aware entry points end in recordEvent(const
 * OVSRecordValues&), which parks the event when the delegate gives no page and otherwise builds a
 * raw event plus a position node; asyncRecordEvent skips the page part. That function also changes
 * the page scheme and OVSCommon for the events that follow, so the order of recording decides the
 * chain and mark an event gets. Timer sends, suspension, resumption and the first half of flush
 * are barrier blocks on one concurrent queue and so run in the order they were submitted.
 */
#include "OVStatistics/OVStatistics.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>

#include "JQFoundation/JQJSONField.h"
#include "OVStatistics/Event/OVSConnectionManager.h"
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/Event/OVSRecordFactory.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/UIViewController+OVStatistics.h"
#include "OVStatistics/Util/NSString+OVS.h"

namespace {

// rfind with start position 0 can match only at the beginning, so a long name is not searched
// through. An unset name has no prefix.
bool recHasPrefix(const OVSText& name, const char* prefix) { return name && name->rfind(prefix, 0) == 0; }

// "%c_%lld_%.0f": the timestamp is a whole number of milliseconds.
std::string recSequenceText(char kind, int64_t count, double timestamp) {
    // Kind 'c', count 12 and timestamp 1700000000123.0 give "c_12_1700000000123". Rounding to an
    // integer first matters because std::to_string on a double would append six decimals.
    std::string text(1, kind);
    text += '_';
    text += std::to_string(count);
    text += '_';
    text += std::to_string(std::llround(timestamp));
    return text;
}

}  // namespace

// The lambda runs once, even when several threads arrive together; the others wait for it.
// loadOVS() runs inside this initialisation, so code it calls on the same thread must not ask for
// sharedInstance() again: re-entering a static's initialiser is undefined.
std::shared_ptr<OVStatistics> OVStatistics::sharedInstance() {
    static const std::shared_ptr<OVStatistics> instance = [] {
        UIViewController_OVStatisticsLoad();
        // The constructor is private, so std::make_shared could not reach it.
        std::shared_ptr<OVStatistics> made(new OVStatistics());
        made->loadOVS();
        return made;
    }();
    return instance;
}

// Needs no recorder instance, which lets loadOVS() use the queue while sharedInstance() is still
// being initialised.
dispatch_queue_t OVStatistics::ovsConcurrentQueue() {
    static const dispatch_queue_t queue = dispatch_queue_create("com.brisval.ovstatistics", DISPATCH_QUEUE_CONCURRENT);
    return queue;
}

dispatch_queue_t OVStatistics::ovsSerialQueue2() {
    static const dispatch_queue_t queue = dispatch_queue_create("com.brisval.ovstatistics.timer", DISPATCH_QUEUE_SERIAL);
    return queue;
}

// Returns a strong reference, so the host stays alive while the caller uses it, or null once the
// host is gone. The mutex is needed because setDelegate() may replace the same weak pointer from
// another thread.
std::shared_ptr<OVStatisticsDelegate> OVStatistics::delegate() const {
    std::lock_guard lock(delegateMutex_);
    return delegate_.lock();
}

void OVStatistics::setDelegate(const std::shared_ptr<OVStatisticsDelegate>& delegate) {
    std::lock_guard lock(delegateMutex_);
    delegate_ = delegate;
}

void OVStatistics::loadOVS() {
    // The shared objects the recorder reads, in the order they depend on each
    // other; the queue file is read here, before the first event is stored.
    OVSEventPropertyPersistency::sharedInstance();
    OVSPathPersistency::sharedInstance();
    OVSCommon::sharedInstance();
    OVSEventPersistency::sharedInstance();
    const double period = OVSConfig::sharedInstance().updateSessionPeriod();
    // A period of zero or less means no periodic sends; the shared objects above are loaded either
    // way.
    if (period <= 0) return;
    timer_ = dispatch_source_create(DISPATCH_SOURCE_TYPE_TIMER, 0, 0, ovsConcurrentQueue());
    // Seconds become nanoseconds: a period of 30 gives 30000000000. The same value is used as the
    // start delay, so the first send comes one full period after loading, not at once.
    const auto interval = static_cast<uint64_t>(period * NSEC_PER_SEC);
    dispatch_source_set_timer(timer_, dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(interval)), interval, 0);
    dispatch_source_set_event_handler(timer_, [] { sharedInstance()->onTimer(); });
    // A new dispatch source starts out suspended and would not fire without this call.
    dispatch_resume(timer_);
}

// The timer handler runs as an ordinary block on the concurrent queue. Going through a barrier
// puts the test of isSuspended_ in line with the blocks that change it: a suspension submitted
// before this block stops the send, even if the timer had already fired.
void OVStatistics::onTimer() {
    dispatch_barrier_async(ovsConcurrentQueue(), [this] {
        if (!isSuspended_) OVSConnectionManager::sharedInstance().sendEvents();
    });
}

void OVStatistics::ovs_suspend() {
    dispatch_barrier_async(ovsConcurrentQueue(), [this] {
        // Resigning active and then entering the background suspends twice. The second block finds
        // the flag set and does no work until resume() has cleared it.
        if (isSuspended_) return;
        isSuspended_ = true;
        // Already on the statistics queue: the waiting clicks are stored and
        // the file rewritten here rather than in further blocks, so that the
        // app's flush when it leaves the foreground finds them done.
        OVSEventPersistency& queue = OVSEventPersistency::sharedInstance();
        // Waiting clicks are stored first so that the send and the file rewrite after it can
        // include them.
        queue.cleanSpecialEvent();
        OVSConnectionManager::sharedInstance().sendEvents();
        queue.saveToFileSync();
    });
}

void OVStatistics::resume() {
    // Clears the flag without sending; the next timer tick does that. As a barrier it keeps its
    // place behind an earlier suspension, so a quick suspend and resume ends with the flag
    // cleared.
    dispatch_barrier_async(ovsConcurrentQueue(), [this] { isSuspended_ = false; });
}

// ---------------------------------------------------------------- lifecycle

OVSText OVStatistics::lifecycleKey(OVSText OVStatistics::*key) const {
    // The member pointer selects which of the event names to read. A copy is returned, so the
    // mutex is already released when the callback goes on to record the event.
    std::lock_guard lock(keysMutex_);
    return this->*key;
}

void OVStatistics::didFinishLaunchingCallBack() {
    if (auto name = lifecycleKey(&OVStatistics::launchingKey_)) recordEvent(*name);
}

void OVStatistics::didEnterBackgroundCallBack() {
    // Recording comes before ovs_suspend() so that queue work started by this event is submitted
    // ahead of the block that rewrites the file.
    if (auto name = lifecycleKey(&OVStatistics::backgroundKey_)) recordEvent(*name);
    ovs_suspend();
    recordLocpageViewtime();
}

void OVStatistics::willEnterForegroundCallBack() {
    // The suspension flag holds back timer sends, not recording, so this event is accepted
    // although resume() has not run yet.
    if (auto name = lifecycleKey(&OVStatistics::foregroundKey_)) recordEvent(*name);
    resume();
}

void OVStatistics::willTerminateCallBack() { ovs_suspend(); }

void OVStatistics::willResignActiveCallBack() { ovs_suspend(); }

void OVStatistics::setLifecycleKey(OVSText OVStatistics::*key, const std::string& name) {
    std::lock_guard lock(keysMutex_);
    this->*key = name;
}

void OVStatistics::recordFinishLaunching(const std::string& name) { setLifecycleKey(&OVStatistics::launchingKey_, name); }
void OVStatistics::recordEnterBackground(const std::string& name) { setLifecycleKey(&OVStatistics::backgroundKey_, name); }
void OVStatistics::recordEnterForeground(const std::string& name) { setLifecycleKey(&OVStatistics::foregroundKey_, name); }
void OVStatistics::recordTerminate(const std::string& name) { setLifecycleKey(&OVStatistics::terminateKey_, name); }
void OVStatistics::recordViewtime(const std::string& name) { setLifecycleKey(&OVStatistics::viewtimeKey_, name); }

bool OVStatistics::flush(double timeoutSeconds) {
    // One deadline for both waits: the app calls this on the main thread when
    // it goes to the background, so the whole call is bounded by the timeout.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    // The promise is shared with the block because the block may run after a timeout, when this
    // call has already returned and its locals are gone.
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    // A barrier block starts after the blocks submitted before it have finished, so its running
    // proves that they are done. Called from the statistics queue itself, it could not start while
    // the caller waits.
    dispatch_barrier_async(ovsConcurrentQueue(), [done] { done->set_value(); });
    if (future.wait_until(deadline) != std::future_status::ready) return false;
    // The second wait gets what the first left over: with a timeout of 5 seconds and 2 spent on
    // the queue, 3 remain. A negative rest is passed as 0.
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    return OVSEventPersistency::sharedInstance().flush(left > 0 ? left : 0);
}

// ---------------------------------------------------------------- recording

void OVStatistics::recordEventWithDefaults(OVSRecordValues values) {
    // Properties supplied by the caller win; the lookup by name fills only a gap. The values are
    // taken by copy so that they can be completed here.
    if (values.event_name && !values.eventProperty) {
        values.eventProperty = OVSEventPropertyPersistency::sharedInstance().eventPropertyByName(*values.event_name);
    }
    recordEvent(values);
}

void OVStatistics::recordEvent(const std::string& name) { recordEvent(name, nullptr); }

void OVStatistics::recordEvent(const std::string& name, const nlohmann::json& parameters) {
    OVSRecordValues values;
    values.event_name = name;
    values.parameters = parameters;
    recordEventWithDefaults(std::move(values));
}

void OVStatistics::recordEventPageName(const std::string& name, const std::string& pageName,
                                       const nlohmann::json& parameters) {
    OVSRecordValues values;
    values.event_name = name;
    values.page_name = pageName;
    values.parameters = parameters;
    recordEventWithDefaults(std::move(values));
}

namespace {

// The type steers whether a "click_" event waits for its destination page: 1 makes it wait, 2
// prevents it. So "click_buy" waits through recordTK but not through recordNTK, while a "view_"
// event does not wait with either.
OVSRecordValues recTyped(const std::string& name, const nlohmann::json& parameters, bool realtime, unsigned long type) {
    OVSRecordValues values;
    values.event_name = name;
    values.parameters = parameters;
    values.realtime = realtime;
    values.recordtopagetype = type;
    return values;
}

}  // namespace

void OVStatistics::recordNotopageEvent(const std::string& name, const nlohmann::json& parameters) {
    recordEventWithDefaults(recTyped(name, parameters, false, 2));
}
void OVStatistics::recordTK(const std::string& name, const nlohmann::json& parameters) {
    recordEventWithDefaults(recTyped(name, parameters, false, 1));
}
void OVStatistics::recordNTK(const std::string& name, const nlohmann::json& parameters) {
    recordEventWithDefaults(recTyped(name, parameters, false, 2));
}
void OVStatistics::recordRTK(const std::string& name, const nlohmann::json& parameters) {
    recordEventWithDefaults(recTyped(name, parameters, true, 1));
}
void OVStatistics::recordRNTK(const std::string& name, const nlohmann::json& parameters) {
    recordEventWithDefaults(recTyped(name, parameters, true, 2));
}

// Runs on the calling thread up to factory->async(). The steps depend on each other: the timestamp
// goes into the sequence, the sequence into the node, and the page's chain and mark are captured
// before this event's own traces are left for later ones. An event without a valid name is
// dropped.
void OVStatistics::recordEvent(const OVSRecordValues& in) {
    if (!ovs_isValidString(in.event_name)) return;
    const std::string& name = *in.event_name;
    auto host = delegate();
    OVSPageSchemePtr page = host ? host->ovsTopvcScheme() : nullptr;
    auto& queue = OVSEventPersistency::sharedInstance();
    if (!page) {
        auto early = std::make_shared<OVSEventModel>();
        // The id is fixed now and survives the replay, even if that finds no page again and parks
        // the event once more. Timestamp and sequence are left out because recordEvent draws them
        // when the event is replayed with a page.
        early->event_id = in.event_id.empty() ? OVSEventModel::makeEventId() : in.event_id;
        early->event_name = in.event_name;
        early->fromview = in.fromview;
        early->frompage = in.frompage;
        early->locpage = in.locpage;
        early->event_action = in.event_action;
        early->page_name = in.page_name;
        early->is_return = in.is_return;
        early->click_type = in.click_type;
        early->topage = in.topage;
        early->log_source = in.log_source;
        early->abtest_dis = in.abtest_dis;
        early->mi = in.mi;
        early->recordtopagetype = in.recordtopagetype;
        early->eventProperty = in.eventProperty;
        early->parameters = in.parameters;
        queue.recordEarlyEvent(early);
        return;
    }
    OVSCommon& session = OVSCommon::sharedInstance();
    const OVSConfig& config = OVSConfig::sharedInstance();
    const auto& defaults = in.eventProperty;

    auto factory = std::make_shared<OVSRecordFactory>();
    auto raw = std::make_shared<OVSEventModel>();
    raw->event_id = in.event_id.empty() ? OVSEventModel::makeEventId() : in.event_id;
    raw->timestamp_a = session.uniqueTimestamp();
    raw->realtime = in.realtime;

    nlohmann::json parameters = in.parameters;
    // Adds the user type without overwriting one the caller supplied. Anything that is not an
    // object, such as null, is replaced first, because a string key cannot be assigned on an array
    // or a number.
    if (defaults && defaults->parameterstype == 1) {
        if (!parameters.is_object()) parameters = nlohmann::json::object();
        if (!parameters.contains("userType")) parameters["userType"] = session.freshmanFlag();
    }

    // The caller's tag comes first, then the host's answer for the event name; with neither, the
    // tag stays unset.
    OVSText abtest;
    if (ovs_isValidString(in.abtest_dis)) {
        abtest = in.abtest_dis;
    } else if (host) {
        if (auto answer = host->ovsABTInfoWithEventName(name)) abtest = *answer;
    }

    OVSText isReturn;
    // This prefix is wider than the "view_" tested further down: "viewlist" gets a return flag but
    // is numbered as kind 'o' and does not become the page's view node. nextNotReturn is cleared
    // after the flag is read, also when the caller supplied the flag.
    if (recHasPrefix(in.event_name, "view")) {
        isReturn = ovs_isValidString(in.is_return) ? in.is_return : page->is_return();
        page->nextNotReturn = false;
    }

    const bool click = recHasPrefix(in.event_name, "click_");
    // Decides whether the event waits for a destination page, which only a "click_" event can do.
    // With type 0, "click_buy" waits if its defaults ask for it or a topage is given; type 1 needs
    // neither, and type 2 rules it out.
    bool waits = false;
    if (in.recordtopagetype == 1) {
        waits = click;
    } else if (in.recordtopagetype != 2) {
        waits = click && ((defaults && defaults->recordtopage) || ovs_isValidString(in.topage));
    }

    const char kind = recHasPrefix(in.event_name, "view_") ? 'v' : click ? 'c' : 'o';
    const std::string sequence = recSequenceText(kind, session.takeEventSequence(), raw->timestamp_a);

    // The node starts as a placeholder and gets its real type below. An event that is neither a
    // view, a waiting click nor the awake anchor keeps the placeholder type.
    auto node = std::make_shared<OVSJqPositionModel>(OVSPositionPlaceholder, sequence);
    node->event_name = name;
    node->is_return = isReturn;
    node->page_name = in.page_name;
    node->parameters = parameters;
    node->eventProperty = defaults;
    node->abtest_dis = abtest;
    node->mi = in.mi;
    node->pageScheme = page;
    factory->eventSeq = node;

    const bool view = recHasPrefix(in.event_name, "view_");
    if (view || waits) {
        raw->viewAndClicktopage = true;
        if (view) {
            if (!page->jpm_list) page->jpm_list = std::make_shared<std::vector<OVSJqPositionModelPtr>>();
            // A view shares the page's own list object, so later changes to that list remain
            // visible through this event. The other branches work on a copy.
            raw->jpm_listTmp = page->jpm_list;
            // Returning to a page drops its earlier click before the new view node is installed.
            // An unset flag compares unequal to "1" and leaves the click in place.
            if (isReturn == "1") {
                page->clickjpm = nullptr;
                page->viewjpm = nullptr;
            }
            node->type = OVSPositionView;
            page->viewjpm = node;
        } else {
            // A waiting click is placed behind the page's chain and its current view. The click's
            // own node is not part of that list; it is kept in page->clickjpm.
            std::vector<OVSJqPositionModelPtr> extra;
            if (page->viewjpm) extra.push_back(page->viewjpm);
            raw->jpm_listTmp = OVSPageScheme::seqList(OVSCopyChain(page->jpm_list), extra);
            node->type = OVSPositionClick;
            page->clickjpm = node;
        }
        // The event takes the node left by the previous view or waiting click, then leaves its own
        // for the next. After "view_a", a waiting "click_b" receives the node of "view_a".
        // Swapped, these lines would make the event its own predecessor.
        raw->jpmTmp = session.jpmTmp;
        session.jpmTmp = node;
    } else {
        // With a chain of a, b and a current view v, the event gets a, b, v. The push goes to a
        // copy; on the page's own list, v would be added again with each further event of this
        // kind.
        auto chain = OVSCopyChain(page->jpm_list);
        if (page->viewjpm) chain->push_back(page->viewjpm);
        raw->jpm_listTmp = chain;
    }
    // The anchor of the awake handling: its node is an awake node from here
    // on (the record factory opens the handling with it).
    if (config.awakeAnchor() && name == *config.awakeAnchor()) node->type = OVSPositionAwake;

    // Views and skip-mark events carry the mark the page was entered with, preMark; other events
    // carry the page's own mark, or failing that the mark of the session's current page. Copies
    // are taken so that a later change to a page's mark does not reach events already built.
    if (view) {
        session.skipMarkEventName.reset();
        raw->mark = page->preMark ? page->preMark->copy() : nullptr;
    } else if (config.isSkipMark(name)) {
        raw->mark = page->preMark ? page->preMark->copy() : nullptr;
        session.skipMarkEventName = name;
    } else if (page->mark) {
        raw->mark = page->mark->copy();
        // The waiting click is noted on the page's mark after this event took its copy, so the
        // module appears in the marks of later events and not in its own. A further waiting click
        // replaces it.
        if (page->markpage && waits) {
            auto module = std::make_shared<OVSMarkModule>();
            module->sequence = sequence;
            module->name = name;
            module->parameters = parameters;
            module->abtest_dis = abtest;
            module->mi = in.mi;
            page->mark->module = module;
        }
    } else if (auto current = session.locpage(); current && current->mark) {
        raw->mark = current->mark->copy();
    }

    raw->event_name = name;
    // With ignorefrompage set, the field stays unset even if the caller supplied a value.
    // Otherwise the caller's text wins over the session's previous page.
    if (!(defaults && defaults->ignorefrompage)) {
        if (ovs_isValidString(in.frompage)) {
            raw->frompage = in.frompage;
        } else if (auto from = session.frompage()) {
            raw->frompage = from->scheme();
        }
    }
    // The order of preference is the caller, the event's defaults, then the session's current
    // page.
    if (ovs_isValidString(in.locpage)) {
        raw->locpage = in.locpage;
    } else if (defaults && ovs_isValidString(defaults->locpage)) {
        raw->locpage = defaults->locpage;
    } else if (auto current = session.locpage()) {
        raw->locpage = current->scheme();
    }
    raw->is_return = isReturn;
    raw->sequence = sequence;
    raw->abtest_dis = abtest;
    raw->sessionid = session.sessionid();
    raw->pageScheme = page;
    raw->fromview = in.fromview;
    raw->event_action = in.event_action;
    raw->page_name = in.page_name;
    raw->click_type = in.click_type;
    raw->topage = in.topage;
    raw->log_source = in.log_source;
    raw->mi = in.mi;
    // The field changes meaning here: the input is a request (0, 1 or 2), the stored value is the
    // decision. A request of 2 is stored as 0, and a request of 0 is stored as 1 when the click's
    // defaults make it wait.
    raw->recordtopagetype = waits ? 1 : 0;
    raw->eventProperty = defaults;
    raw->parameters = parameters;
    factory->eventModel = raw;
    // Comes last because the factory may go on with the event on another thread; by now the event
    // and its node are complete.
    factory->async();
}

// Calls the full operation directly, without a new defaults lookup, because the properties found
// at the first attempt travel in the event. Passing event_id on keeps the event's identity.
void OVStatistics::recordEarlyEventAgain(const OVSEventModelPtr& event) {
    OVSRecordValues values;
    values.event_name = event->event_name;
    values.fromview = event->fromview;
    values.frompage = event->frompage;
    values.locpage = event->locpage;
    values.event_action = event->event_action;
    values.page_name = event->page_name;
    values.is_return = event->is_return;
    values.click_type = event->click_type;
    values.topage = event->topage;
    values.log_source = event->log_source;
    values.abtest_dis = event->abtest_dis;
    values.mi = event->mi;
    values.recordtopagetype = event->recordtopagetype;
    values.eventProperty = event->eventProperty;
    values.parameters = event->parameters;
    values.event_id = event->event_id;
    recordEvent(values);
}

// Gives an object or null, nothing else: the text {"a":1} becomes an object, while the text [1,2]
// and a plain number both give null.
nlohmann::json OVStatistics::obj2Dic(const nlohmann::json& value) {
    if (value.is_object()) return value;
    if (value.is_string()) {
        nlohmann::json parsed = ovs_json2Dic(value.get_ref<const std::string&>());
        if (parsed.is_object()) return parsed;
    }
    return nullptr;
}

void OVStatistics::recordH5EventJson(const nlohmann::json& event) {
    const nlohmann::json dictionary = obj2Dic(event);
    if (!dictionary.is_object()) return;
    OVSRecordValues values;
    nlohmann::json parameters = dictionary.contains("parameters") ? obj2Dic(dictionary["parameters"]) : nullptr;
    values.parameters = parameters.is_object() ? parameters : nlohmann::json::object();
    values.event_name = ovs_stringMember(dictionary, "event_name");
    values.fromview = ovs_stringMember(dictionary, "fromview");
    values.frompage = ovs_stringMember(dictionary, "frompage");
    values.event_action = ovs_stringMember(dictionary, "event_action");
    values.page_name = ovs_stringMember(dictionary, "page_name");
    values.topage = ovs_stringMember(dictionary, "topage");
    // The number becomes text because recordEvent compares the flag with "1".
    values.is_return = std::to_string(jqfield::integer(dictionary, "is_return"));
    values.log_source = ovs_stringMember(dictionary, "log_source").value_or("");
    values.abtest_dis = ovs_stringMember(dictionary, "abtest_dis").value_or("");
    values.mi = ovs_stringMember(dictionary, "mi").value_or("");
    if (auto it = dictionary.find("realTime"); it != dictionary.end()) {
        // true and any non-zero number count as realtime; the string "true" does not.
        values.realtime = it->is_boolean() ? it->get<bool>() : (it->is_number() && it->get<double>() != 0);
    }
    // No defaults are looked up for web events, so whether a web click waits depends on its topage
    // alone.
    recordEvent(values);
}

// The id, timestamp and sequence of the model are not taken over, so recording one model twice
// yields two events with their own ids. Defaults are looked up again by name.
void OVStatistics::recordEventModel(const OVSEventModel& model) {
    OVSRecordValues values;
    values.event_name = model.event_name;
    values.fromview = model.fromview;
    values.frompage = model.frompage;
    values.locpage = model.locpage;
    values.event_action = model.event_action;
    values.page_name = model.page_name;
    values.is_return = model.is_return;
    values.click_type = model.click_type;
    values.topage = model.topage;
    values.log_source = model.log_source;
    values.abtest_dis = model.abtest_dis;
    values.mi = model.mi;
    values.realtime = model.realtime;
    values.recordtopagetype = model.recordtopagetype;
    values.parameters = model.parameters;
    recordEventWithDefaults(std::move(values));
}

// The name and parameters are copied into the block, which may outlive the caller's. Timestamp and
// sequence are drawn when the block runs, not at the call, and the kind is 'o' even for a name
// starting with "click_".
void OVStatistics::asyncRecordEvent(const std::string& name, const nlohmann::json& parameters) {
    dispatch_barrier_async(ovsConcurrentQueue(), [name, parameters] {
        OVSCommon& session = OVSCommon::sharedInstance();
        auto factory = std::make_shared<OVSRecordFactory>();
        auto raw = std::make_shared<OVSEventModel>();
        raw->event_id = OVSEventModel::makeEventId();
        raw->timestamp_a = session.uniqueTimestamp();
        raw->sessionid = session.sessionid();
        raw->sequence = recSequenceText('o', session.takeEventSequence(), raw->timestamp_a);
        raw->event_name = name;
        raw->parameters = parameters;
        raw->event_action = "special";
        raw->page_name = "default";
        factory->eventModel = raw;
        // Already on the statistics queue, so the factory works directly instead of through
        // async().
        factory->calculate();
    });
}
