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
    void startHandleAwakeWithEvent(const OVSJqPositionModelPtr& node);
    void endHandleAwake();

    // Running event number: answers the current one and counts on.
    int64_t takeEventSequence();
    int64_t eventSequence() const;

    // The controllers shown before (weakly held).
    bool hasAppeared(const UIViewController* controller);
    void markAppeared(const std::shared_ptr<UIViewController>& controller);

    bool panBackCanceled = false;
    bool vision = false;
    bool needHandleAwakeJpmList = false;
    bool needHandleAwakeMark = false;
    OVSJqPositionModelPtr jpmTmp;
    std::optional<std::string> skipMarkEventName;
    OVSJqPositionModelPtr awakeEventModel;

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
};
