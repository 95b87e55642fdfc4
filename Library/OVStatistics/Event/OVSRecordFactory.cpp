#include "OVStatistics/Event/OVSRecordFactory.h"

#include <mutex>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "OVStatistics/Event/OVSEventPersistency.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/Util/NSString+OVS.h"

namespace {

OVSText factoryNamePart(const OVSText& name, int index) {
    if (!name) return std::nullopt;
    size_t start = 0;
    for (int i = 0; i < index; ++i) {
        size_t at = name->find('_', start);
        if (at == std::string::npos) return std::nullopt;
        start = at + 1;
    }
    size_t end = name->find('_', start);
    if (index == 1 && name->find('_') == std::string::npos) return std::nullopt;
    return name->substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

namespace {

// Finished events waiting for the statistics queue, in recording order, with
// their record lines (encoded by the threads that finished them, outside the
// lock). One barrier block stores every event handed over before it runs
// (and those handed over while it runs), so a burst of events costs one
// hand-over to the queue instead of one per event, and a block submitted to
// the queue after a record still runs after that record is stored.
struct FactoryBacklog {
    std::mutex mutex;
    std::vector<OVSEventPersistency::FinishedEvent> events;
    std::string lines;
    // An emptied buffer for `lines` once they are taken, so that recording
    // threads do not grow a fresh one (and copy it) under the lock.
    std::string spare;
    bool scheduled = false;
};

// Buffers larger than this are let go of instead of kept for the next batch.
constexpr size_t kBacklogBufferKept = 4 << 20;

FactoryBacklog& factoryBacklog() {
    static FactoryBacklog* const backlog = new FactoryBacklog;
    return *backlog;
}

void storeBacklog() {
    auto& backlog = factoryBacklog();
    std::vector<OVSEventPersistency::FinishedEvent> events;
    std::string lines;
    while (true) {
        {
            std::lock_guard lock(backlog.mutex);
            if (lines.capacity() <= kBacklogBufferKept && lines.capacity() > backlog.spare.capacity()) {
                backlog.spare.swap(lines);
            }
            if (backlog.events.empty()) {
                backlog.scheduled = false;
                return;
            }
            events.clear();
            events.swap(backlog.events);
            lines.clear();
            lines.swap(backlog.lines);
            backlog.lines.swap(backlog.spare);
        }
        OVSEventPersistency::sharedInstance().storeFinished(events, lines);
    }
}

}  // namespace

void OVSRecordFactory::async() {
    OVSEventPersistency::FinishedEvent finished;
    finished.event = complete();
    finished.waitsForPage = eventModel->recordtopagetype != 0;
    finished.sendsNow = !finished.waitsForPage && finished.event->event_name &&
                        OVSConfig::sharedInstance().isUploadAnchor(*finished.event->event_name);
    thread_local std::string line;
    line.clear();
    OVSEventPersistency::appendRecordLine(line, *finished.event);
    auto& backlog = factoryBacklog();
    std::lock_guard lock(backlog.mutex);
    backlog.events.push_back(std::move(finished));
    backlog.lines += line;
    if (backlog.scheduled) return;
    backlog.scheduled = true;
    dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [] { storeBacklog(); });
}

OVSEventModelPtr OVSRecordFactory::calculate() {
    auto event = complete();
    if (eventModel->recordtopagetype != 0) {
        OVSEventPersistency::sharedInstance().recordTopageSpecialEvent(event);
    } else {
        OVSEventPersistency::sharedInstance().recordEvent(event);
    }
    return event;
}

OVSEventModelPtr OVSRecordFactory::complete() const {
    const OVSConfig& config = OVSConfig::sharedInstance();
    OVSCommon& session = OVSCommon::sharedInstance();
    const auto& raw = *eventModel;
    // The recorder has already typed the anchor's node as an awake node (on
    // its own thread, where the page chains that hold the node are read).
    if (eventSeq && eventSeq->event_name && config.awakeAnchor() && *eventSeq->event_name == *config.awakeAnchor()) {
        session.startHandleAwakeWithEvent(eventSeq);
    }
    auto delegate = OVStatistics::sharedInstance()->delegate();
    if (delegate) delegate->ovsLiveUpdateData();

    auto event = std::make_shared<OVSEventModel>();
    event->event_id = raw.event_id.empty() ? OVSEventModel::makeEventId() : raw.event_id;
    event->event_name = raw.event_name;
    event->timestamp_a = raw.timestamp_a;
    event->sequence = raw.sequence;

    OVSText action = raw.event_action;
    if (!action && raw.eventProperty) action = raw.eventProperty->event_action;
    if (!action) action = factoryNamePart(raw.event_name, 0);
    OVSText pageName = raw.page_name;
    if (!pageName && raw.eventProperty) pageName = raw.eventProperty->page_name;
    if (!pageName) pageName = factoryNamePart(raw.event_name, 1);

    event->event_action = action;
    if (action == "view" && !(eventSeq && eventSeq->event_name && config.isAwakeEndAnchor(*eventSeq->event_name))) {
        session.endHandleAwake();
    }
    if (pageName == "default" && raw.pageScheme && ovs_isValidString(raw.pageScheme->pagename())) {
        pageName = raw.pageScheme->pagename();
    }
    event->page_name = pageName;
    if (ovs_isValidString(raw.fromview)) event->fromview = raw.fromview;
    event->frompage = raw.frompage;
    event->locpage = raw.locpage;
    event->is_return = raw.is_return;
    event->log_source = ovs_isValidString(raw.log_source) ? raw.log_source : OVSText("qvapp");
    event->parameters = raw.parameters;
    event->topage = raw.topage;
    event->sessionid = raw.sessionid;
    event->jpmTmp = raw.jpmTmp;
    const bool chainAction = action == "view" || action == "click" || action == "add" || action == "collect";
    if (raw.viewAndClicktopage || (!OVSPathPersistency::sharedInstance().jpmListDegrade() && chainAction)) {
        event->jpm_listTmp = raw.jpm_listTmp;
    }
    event->app_v = config.app_v().value_or("");
    event->abtest_info = config.abtest_info();
    if (ovs_isValidString(raw.abtest_dis)) {
        event->abtest_dis = raw.abtest_dis;
    } else if (delegate && event->event_name) {
        if (auto answer = delegate->ovsABTInfoWithEventName(*event->event_name)) event->abtest_dis = *answer;
    }
    event->mark = raw.mark;
    event->pageScheme = raw.pageScheme;
    event->mi = raw.mi;
    event->realtime = raw.realtime && event->jpm_listTmp != nullptr;
    return event;
}
