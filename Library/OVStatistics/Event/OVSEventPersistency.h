// The event queue: events recorded since the last send, the persistent queue
// (what the queue file holds, oldest first), and two waiting rooms (clicks
// waiting for the page they lead to, events recorded before any page was
// known).
//
// Every finished event is journaled when it is stored (OVSEventJournal), so it
// survives the process dying; a batch handed out stays in the file until the
// host accepts it.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OVStatistics/Event/OVSEventArray.h"
#include "OVStatistics/Event/OVSEventJournal.h"

class OVSEventPersistency {
public:
    static OVSEventPersistency& sharedInstance();
    // The queue file in the user's Application Support folder.
    static std::string storageFilePath();

    explicit OVSEventPersistency(const std::string& path);
    // Replaces the shared queue with one read from path (tests: a restart in
    // the same process). Call with no batch in flight, off the statistics
    // queue: work already queued there (a save of the queue in place) is
    // waited for first, so it never runs on a queue that is gone.
    static OVSEventPersistency& reopenSharedInstance(const std::string& path);

    void recordEvent(const OVSEventModelPtr& event);

    // A finished event whose record line was encoded by the thread that
    // finished it (OVSRecordFactory::async).
    struct FinishedEvent {
        OVSEventModelPtr event;
        bool waitsForPage = false;  // a click held until the next page is known
        bool sendsNow = false;      // an upload anchor
    };
    // On the statistics queue: stores a batch of finished events (each as
    // recordEvent or recordTopageSpecialEvent would) whose record lines are
    // `lines`, in the same order. `lines` is left empty, its buffer kept for
    // reuse.
    void storeFinished(const std::vector<FinishedEvent>& events, std::string& lines);
    // The queue file's record line of an event (an "E" record).
    static void appendRecordLine(std::string& out, const OVSEventModel& event);
    std::vector<OVSEventModelPtr> serializedRecordedEvents();
    void addToQueue(const std::vector<OVSEventModelPtr>& events);
    void removeFromQueue(const std::vector<OVSEventModelPtr>& events);
    // Moves a failed batch to the tail of the queue (and says so in the file).
    void requeue(const std::vector<OVSEventModelPtr>& events);
    // The host accepted these events: they leave the file.
    void accepted(const std::vector<OVSEventModelPtr>& events);
    // Drops queued events whose ids are listed (an answer that came late).
    void dropQueued(const std::vector<std::string>& ids);
    std::vector<OVSEventModelPtr> nextSeriesItemInQueue();
    void refreshIndex();
    std::vector<OVSEventModelPtr> queuedRequests() const;
    size_t queueCount() const;
    // Events stored and not yet accepted by the host (recorded, queued, in flight).
    size_t pendingCount() const;

    // Rewrites the queue file with every event not yet accepted.
    void saveToFile();
    void saveToFileSync();
    // Waits until every stored event is in the file (see OVSEventJournal::flush).
    bool flush(double timeoutSeconds = 5);
    OVSEventJournal& journal() { return journal_; }
    // Damage found in the file when it was read.
    size_t damagedRecordsAtLoad() const { return damagedAtLoad_; }

    void recordTopageSpecialEvent(const OVSEventModelPtr& event);
    void refreshTopageSpecialEvent();
    void cleanSpecialEvent();
    // False (and the event dropped with a log line) once the room is full.
    bool recordEarlyEvent(const OVSEventModelPtr& event);
    void refreshEarlyEvent();
    size_t earlyEventCount() const { return recordedTmpEarlyEvents_.count(); }

    void recordTimedEvent(const OVSEventModelPtr& event);
    OVSEventModelPtr timedEventForKey(const std::string& name);
    void clearAllTimedEvents();

    // The events in flight (set by the connection manager), kept for rewrites.
    void setInFlight(std::vector<OVSEventModelPtr> batch);

private:
    // The record lines of every event not yet accepted.
    std::string liveRecordLines() const;

    OVSEventJournal journal_;
    size_t damagedAtLoad_ = 0;
    mutable std::mutex mutex_;  // the queue, the window and the batch in flight
    std::vector<OVSEventModelPtr> queuedRequests_;
    std::vector<OVSEventModelPtr> inFlight_;
    uint64_t nextLocation_ = 0;
    uint64_t nextLength_ = 0;
    OVSEventArray recordedEvents_;
    OVSEventArray recordedTmpSpecialEvents_;
    OVSEventArray recordedTmpEarlyEvents_;
    std::mutex startedMutex_;
    std::map<std::string, OVSEventModelPtr> startedEvents_;
    bool earlyOverflowLogged_ = false;
};
