#include "OVStatistics/Event/OVSEventPersistency.h"

#include <algorithm>
#include <future>
#include <unordered_set>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSPathUtilities.h"
#include "OVStatistics/Event/OVSConnectionManager.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"

namespace {

std::mutex sharedMutex;
std::unique_ptr<OVSEventPersistency> sharedQueue;

}  // namespace

OVSEventPersistency& OVSEventPersistency::sharedInstance() {
    std::lock_guard lock(sharedMutex);
    if (!sharedQueue) sharedQueue = std::make_unique<OVSEventPersistency>(storageFilePath());
    return *sharedQueue;
}

OVSEventPersistency& OVSEventPersistency::reopenSharedInstance(const std::string& path) {
    std::promise<void> drained;
    dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [&drained] { drained.set_value(); });
    drained.get_future().wait();
    std::lock_guard lock(sharedMutex);
    sharedQueue.reset();
    sharedQueue = std::make_unique<OVSEventPersistency>(path);
    return *sharedQueue;
}

std::string OVSEventPersistency::storageFilePath() {
    static const std::string path = [] {
        const std::string folder =
            NSStringByAppendingPathComponent(NSStringByAppendingPathComponent(NSHomeDirectory(), "Library"),
                                             "Application Support");
        std::error_code error;
        if (!kvCreatePrivateDirectories(folder, &error)) {
            OVSLog(3, "[OVStatistics] Application Support directory can not be created: \n%s",
                   error.message().c_str());
        }
        return NSStringByAppendingPathComponent(folder, "OVStatistics.dat");
    }();
    return path;
}

OVSEventPersistency::OVSEventPersistency(const std::string& path) : journal_(path) {
    journal_.setCommitWindow(OVSConfig::sharedInstance().journalCommitWindow());
    auto contents = journal_.open();
    damagedAtLoad_ = contents.damagedRecords + (contents.tornTail ? 1 : 0);
    for (const auto& archive : contents.events) {
        if (auto event = OVSEventModel::fromArchive(archive)) queuedRequests_.push_back(event);
    }
}

void OVSEventPersistency::appendRecordLine(std::string& out, const OVSEventModel& event) {
    OVSEventJournal::appendEventLine(out, [&](std::string& text) { event.appendArchiveText(text); });
}

void OVSEventPersistency::recordEvent(const OVSEventModelPtr& event) {
    if (!event) return;
    std::string line;
    appendRecordLine(line, *event);
    journal_.appendLines(line);
    recordedEvents_.addEvent(event);
    const OVSConfig& config = OVSConfig::sharedInstance();
    if (event->event_name && config.isUploadAnchor(*event->event_name)) OVSConnectionManager::sharedInstance().sendEvents();
    if (config.updateSessionPeriod() == 0) OVSConnectionManager::sharedInstance().sendEvents();
}

void OVSEventPersistency::storeFinished(const std::vector<FinishedEvent>& events, std::string& lines) {
    std::vector<OVSEventModelPtr> recorded, waiting;
    recorded.reserve(events.size());
    bool send = false;
    for (const auto& finished : events) {
        (finished.waitsForPage ? waiting : recorded).push_back(finished.event);
        send = send || finished.sendsNow;
    }
    journal_.appendLines(lines);
    recordedEvents_.addEvents(recorded);
    recordedTmpSpecialEvents_.addEvents(waiting);
    // One send for the batch: it takes every event stored before it.
    if (!recorded.empty() && (send || OVSConfig::sharedInstance().updateSessionPeriod() == 0)) {
        OVSConnectionManager::sharedInstance().sendEvents();
    }
}

std::vector<OVSEventModelPtr> OVSEventPersistency::serializedRecordedEvents() { return recordedEvents_.drain(); }

void OVSEventPersistency::addToQueue(const std::vector<OVSEventModelPtr>& events) {
    std::lock_guard lock(mutex_);
    queuedRequests_.insert(queuedRequests_.end(), events.begin(), events.end());
}

void OVSEventPersistency::removeFromQueue(const std::vector<OVSEventModelPtr>& events) {
    std::lock_guard lock(mutex_);
    std::erase_if(queuedRequests_, [&](const OVSEventModelPtr& queued) {
        return std::find(events.begin(), events.end(), queued) != events.end();
    });
}

void OVSEventPersistency::requeue(const std::vector<OVSEventModelPtr>& events) {
    std::vector<std::string> ids;
    for (const auto& event : events) ids.push_back(event->event_id);
    addToQueue(events);
    journal_.appendRequeued(ids);
}

void OVSEventPersistency::accepted(const std::vector<OVSEventModelPtr>& events) {
    std::vector<std::string> ids;
    for (const auto& event : events) ids.push_back(event->event_id);
    journal_.appendAccepted(ids);
}

void OVSEventPersistency::dropQueued(const std::vector<std::string>& ids) {
    const std::unordered_set<std::string> set(ids.begin(), ids.end());
    {
        std::lock_guard lock(mutex_);
        std::erase_if(queuedRequests_, [&](const OVSEventModelPtr& event) { return set.count(event->event_id) > 0; });
    }
    journal_.appendAccepted(ids);
}

std::vector<OVSEventModelPtr> OVSEventPersistency::nextSeriesItemInQueue() {
    std::lock_guard lock(mutex_);
    std::vector<OVSEventModelPtr> batch;
    const uint64_t start = nextLocation_;
    auto reset = [&] {
        nextLocation_ = 0;
        nextLength_ = OVSConfig::sharedInstance().eventUploadMax();
    };
    if (start >= queuedRequests_.size()) {
        reset();
        return batch;
    }
    if (queuedRequests_.front()->realtime) {
        batch.push_back(queuedRequests_.front());
        return batch;
    }
    for (uint64_t i = start; i < queuedRequests_.size() && batch.size() < nextLength_; ++i) {
        if (queuedRequests_[i]->realtime) break;
        batch.push_back(queuedRequests_[i]);
    }
    if (batch.empty()) reset();
    return batch;
}

void OVSEventPersistency::refreshIndex() {
    std::lock_guard lock(mutex_);
    nextLocation_ = 0;
    nextLength_ = OVSConfig::sharedInstance().eventUploadMax();
}

std::vector<OVSEventModelPtr> OVSEventPersistency::queuedRequests() const {
    std::lock_guard lock(mutex_);
    return queuedRequests_;
}

size_t OVSEventPersistency::queueCount() const {
    std::lock_guard lock(mutex_);
    return queuedRequests_.size();
}

size_t OVSEventPersistency::pendingCount() const {
    size_t count = recordedEvents_.count();
    std::lock_guard lock(mutex_);
    return count + queuedRequests_.size() + inFlight_.size();
}

void OVSEventPersistency::setInFlight(std::vector<OVSEventModelPtr> batch) {
    std::lock_guard lock(mutex_);
    inFlight_ = std::move(batch);
}

std::string OVSEventPersistency::liveRecordLines() const {
    std::vector<OVSEventModelPtr> live;
    {
        std::lock_guard lock(mutex_);
        live = inFlight_;
        live.insert(live.end(), queuedRequests_.begin(), queuedRequests_.end());
    }
    for (const OVSEventArray* array : {&recordedEvents_, &recordedTmpSpecialEvents_}) {
        auto events = array->array();
        live.insert(live.end(), events.begin(), events.end());
    }
    std::string out;
    for (const auto& event : live) appendRecordLine(out, *event);
    return out;
}

void OVSEventPersistency::saveToFileSync() { journal_.rewriteLines(liveRecordLines()); }

void OVSEventPersistency::saveToFile() {
    // On the statistics queue, so that no event is stored while the live set
    // is taken.
    dispatch_barrier_async(OVStatistics::ovsConcurrentQueue(), [this] { saveToFileSync(); });
}

bool OVSEventPersistency::flush(double timeoutSeconds) { return journal_.flush(timeoutSeconds); }

void OVSEventPersistency::recordTopageSpecialEvent(const OVSEventModelPtr& event) {
    if (!event) return;
    std::string line;
    appendRecordLine(line, *event);
    journal_.appendLines(line);
    recordedTmpSpecialEvents_.addEvent(event);
}

void OVSEventPersistency::refreshTopageSpecialEvent() {
    auto page = OVSCommon::sharedInstance().locpage();
    for (const auto& event : recordedTmpSpecialEvents_.drain()) {
        event->topage = page ? page->scheme() : std::nullopt;
        recordEvent(event);
    }
}

void OVSEventPersistency::cleanSpecialEvent() {
    for (const auto& event : recordedTmpSpecialEvents_.drain()) recordEvent(event);
}

bool OVSEventPersistency::recordEarlyEvent(const OVSEventModelPtr& event) {
    if (!event) return false;
    if (recordedTmpEarlyEvents_.count() >= OVSConfig::sharedInstance().earlyEventsMax()) {
        if (!earlyOverflowLogged_) {
            earlyOverflowLogged_ = true;
            OVSLog(5, "[OVStatistics] %zu events wait for a first page; later ones are dropped",
                   recordedTmpEarlyEvents_.count());
        }
        return false;
    }
    recordedTmpEarlyEvents_.addEvent(event);
    return true;
}

void OVSEventPersistency::refreshEarlyEvent() {
    earlyOverflowLogged_ = false;
    for (const auto& event : recordedTmpEarlyEvents_.drain()) OVStatistics::sharedInstance()->recordEarlyEventAgain(event);
}

void OVSEventPersistency::recordTimedEvent(const OVSEventModelPtr& event) {
    if (!event || !event->event_name) return;
    std::lock_guard lock(startedMutex_);
    startedEvents_.emplace(*event->event_name, event);
}

OVSEventModelPtr OVSEventPersistency::timedEventForKey(const std::string& name) {
    std::lock_guard lock(startedMutex_);
    auto it = startedEvents_.find(name);
    if (it == startedEvents_.end()) return nullptr;
    auto event = it->second;
    startedEvents_.erase(it);
    return event;
}

void OVSEventPersistency::clearAllTimedEvents() {
    std::lock_guard lock(startedMutex_);
    startedEvents_.clear();
}
