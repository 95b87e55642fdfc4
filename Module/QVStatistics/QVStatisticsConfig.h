// The statistics engine's delegate and configuration: at launch it fills the
// engine's settings, installs its log sink, records the one-time new-device
// event, names the page on top, and uploads each batch to the tracking host.
// Uploads can be suspended (until the privacy agreement is stored), and the
// tracking resource can stop them for the process ("gapTime" -1).
//
// The settings' "account" is the member's user id at launch; every refresh
// before an envelope is built makes it the member's mobile number, with
// "uid" the user id.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Dispatch/Dispatch.h"
#include "OVStatistics/OVStatisticsDelegate.h"

class QVStatisticsConfig : public OVStatisticsDelegate, public std::enable_shared_from_this<QVStatisticsConfig> {
public:
    static std::shared_ptr<QVStatisticsConfig> instance();
    static std::shared_ptr<QVStatisticsConfig> initConfig() { return instance(); }
    static dispatch_queue_t concurrentQueue();

    OVSPageSchemePtr ovsTopvcScheme() override;
    void ovsUploadData(const nlohmann::json& envelope, OVSUploadCompletion complete) override;
    void ovsUploadRealtimeData(const nlohmann::json& envelope, const std::string& eventtag,
                               OVSUploadCompletion complete) override;
    void ovsLiveUpdateData() override;
    void ovsUploadStart() override {}
    std::optional<int> ovsNetworkReachabilityStatus() override;

    void suspend();
    void resume();
    bool isSuspending();
    bool serverCallStop() const { return serverCallStop_; }
    void newDeviceStat();
    bool hasStatEvent(const std::string& name);
    void statEvent(const std::string& name);
    void loadPagename();
    void uploadData(const nlohmann::json& batch, OVSUploadCompletion complete);

    // Applies the configuration (the barrier block of init); instance() runs it once.
    void configure();

private:
    std::mutex listMutex_;
    std::vector<std::string> hasStatList_;
    bool suspending_ = false;
    std::atomic<bool> serverCallStop_{false};
};
