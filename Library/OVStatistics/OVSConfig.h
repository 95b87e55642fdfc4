// The statistics settings: report fields describing the app and the device,
// upload limits and periods, and the lists that steer page and mark handling.
// The host writes them at launch (before recording starts) and refreshes a few
// account strings later; every accessor takes the object's lock, so those
// refreshes never race a reader on the statistics queue.
#pragma once

#include <map>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <vector>

#define OVS_CONFIG_PROPERTY(Type, name, Setter, initial)       \
public:                                                        \
    Type name() const {                                        \
        std::shared_lock lock(mutex_);                         \
        return name##_;                                        \
    }                                                          \
    void Setter(Type value) {                                  \
        std::unique_lock lock(mutex_);                         \
        name##_ = std::move(value);                            \
    }                                                          \
                                                               \
private:                                                       \
    Type name##_ = initial;

using OVSOptionalString = std::optional<std::string>;
using OVSStringList = std::vector<std::string>;
using OVSStringMap = std::optional<std::map<std::string, std::string>>;

class OVSConfig {
public:
    static OVSConfig& sharedInstance();
    OVSConfig();

    OVS_CONFIG_PROPERTY(std::string, projectPrefix, setProjectPrefix, "JQ")
    OVS_CONFIG_PROPERTY(bool, openRecordLog, setOpenRecordLog, false)
    OVS_CONFIG_PROPERTY(bool, onlyShowVCLog, setOnlyShowVCLog, false)
    OVS_CONFIG_PROPERTY(bool, openReportLog, setOpenReportLog, false)
    OVS_CONFIG_PROPERTY(bool, openCheck, setOpenCheck, false)
    // Seconds between timer sends; <= 0 runs no timer, exactly 0 sends after
    // every stored event.
    OVS_CONFIG_PROPERTY(double, updateSessionPeriod, setUpdateSessionPeriod, 10)
    OVS_CONFIG_PROPERTY(unsigned long, eventSendThreshold, setEventSendThreshold, 10)
    OVS_CONFIG_PROPERTY(unsigned long, eventUploadMax, setEventUploadMax, 10)
    OVS_CONFIG_PROPERTY(OVSOptionalString, OS_V, setOS_V, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, app_v, setApp_v, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, JQS_v, setJQS_v, std::string("7"))
    OVS_CONFIG_PROPERTY(OVSOptionalString, ch_Id, setCh_Id, std::string("AppStore"))
    OVS_CONFIG_PROPERTY(OVSOptionalString, model_Id, setModel_Id, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, uid, setUid, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, idfa, setIdfa, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, uuid, setUuid, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, account, setAccount, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSOptionalString, abtest_info, setAbtest_info, std::nullopt)
    OVS_CONFIG_PROPERTY(long, seqListDeep, setSeqListDeep, 5)
    OVS_CONFIG_PROPERTY(OVSStringList, skipMark, setSkipMark, {})
    OVS_CONFIG_PROPERTY(OVSStringList, universalPage, setUniversalPage, {})
    OVS_CONFIG_PROPERTY(OVSStringMap, schemePagenameDic, setSchemePagenameDic, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSStringList, uploadAnchor, setUploadAnchor, {})
    OVS_CONFIG_PROPERTY(std::string, viewDefault, setViewDefault, "view_default")
    OVS_CONFIG_PROPERTY(OVSOptionalString, awakeAnchor, setAwakeAnchor, std::nullopt)
    OVS_CONFIG_PROPERTY(OVSStringList, awakeEndAnchor, setAwakeEndAnchor, {})

    // Delivery settings of the event queue.
    // Seconds a handed-out batch may stay unanswered before it counts as failed.
    OVS_CONFIG_PROPERTY(double, uploadTimeout, setUploadTimeout, 60)
    // First wait after a failed batch; doubled per failure up to retryMaxDelay.
    OVS_CONFIG_PROPERTY(double, retryInitialDelay, setRetryInitialDelay, 1)
    OVS_CONFIG_PROPERTY(double, retryMaxDelay, setRetryMaxDelay, 60)
    // Longest time between an event's completion and its record reaching the
    // queue file (the journal's group-commit window), seconds.
    OVS_CONFIG_PROPERTY(double, journalCommitWindow, setJournalCommitWindow, 0.01)
    // Events kept while no page is known; later ones are dropped with a log line.
    OVS_CONFIG_PROPERTY(unsigned long, earlyEventsMax, setEarlyEventsMax, 500)
    // Largest web-page event accepted (bytes of its JSON text).
    OVS_CONFIG_PROPERTY(unsigned long, h5EventMaxBytes, setH5EventMaxBytes, 16 * 1024)

public:
    bool isSkipMark(const std::string& name) const;
    bool isUploadAnchor(const std::string& name) const;
    bool isUniversalPage(const std::string& name) const;
    bool isAwakeEndAnchor(const std::string& name) const;

private:
    bool listContains(const OVSStringList& list, const std::string& name) const;
    // Read by every recording thread at once, written at launch and on
    // account changes.
    mutable std::shared_mutex mutex_;
};
