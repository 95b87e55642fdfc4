// The live statistics state: strictly increasing event timestamps, the session
// id with its 30-minute window, the previous and current page, the running
// event number and the flags of page-appearance tracking.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSJqPositionModel.h"
#include "OVStatistics/Event/OVSPageScheme.h"

class UIViewController;

class OVSCommon {
public:
    static OVSCommon& sharedInstance();
    OVSCommon();

    // Milliseconds since 1970, never equal to or below one handed out before.
    double uniqueTimestamp();
    // uuid followed by the session start in milliseconds; a session lasts 1800 s
    // from its start.
    std::string sessionid();
    // The old current page becomes frompage.
    void setLocpage(const OVSPageSchemePtr& page);
    OVSPageSchemePtr locpage() const;
    OVSPageSchemePtr frompage() const;
    void setFrompage(const OVSPageSchemePtr& page);
    nlohmann::json freshmanFlag() const;
    void setFreshmanFlag(nlohmann::json flag);
    // The awake handling: opened on the statistics queue by the record
    // factory, read and closed by the page change on the main thread, so its
    // fields are reached only through these locked operations.
    void startHandleAwakeWithEvent(const OVSJqPositionModelPtr& node);
    void endHandleAwake();
    bool needHandleAwakeJpmList() const;
    bool needHandleAwakeMark() const;
    OVSJqPositionModelPtr awakeEventModel() const;
    // The three fields taken together, so that a page change decides on one
    // consistent state.
    struct AwakeState {
        bool needJpmList = false;
        bool needMark = false;
        OVSJqPositionModelPtr node;
    };
    AwakeState awakeState() const;
    // Clear the need when it is still pending for node (the handling was not
    // closed or reopened meanwhile); answer whether this call cleared it.
    bool takeAwakeJpmList(const OVSJqPositionModelPtr& node);
    bool takeAwakeMark(const OVSJqPositionModelPtr& node);

    // Running event number: answers the current one and counts on.
    int64_t takeEventSequence();
    int64_t eventSequence() const;

    // The controllers shown before (weakly held).
    bool hasAppeared(const UIViewController* controller);
    void markAppeared(const std::shared_ptr<UIViewController>& controller);

    // Main-thread state of the page operations and the recording.
    bool panBackCanceled = false;
    bool vision = false;
    OVSJqPositionModelPtr jpmTmp;
    std::optional<std::string> skipMarkEventName;

    // Tests restart the session state between cases.
    void resetForTesting();

private:
    mutable std::mutex mutex_;
    double sessionStart_;
    std::pair<double, std::string> sessionStartText_{-1, {}};
    int64_t lastTimestamp_ = 0;
    int64_t eventSequence_ = 1;
    OVSPageSchemePtr frompage_;
    OVSPageSchemePtr locpage_;
    nlohmann::json freshmanFlag_;
    std::vector<std::weak_ptr<UIViewController>> appeared_;
    bool needHandleAwakeJpmList_ = false;
    bool needHandleAwakeMark_ = false;
    OVSJqPositionModelPtr awakeEventModel_;
};
