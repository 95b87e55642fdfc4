/*
 * Collects the device, network and account facts for an upload envelope and turns them, with the
 * events, into JSON. The constructor takes the snapshot from OVSConfig, the screen and the
 * telephony record; events start out empty and have to be added before dictionaryRepresentation()
 * runs. Telephony facts sit in one process-wide record behind a mutex and go in and out as whole
 * copies. The three optional fields are left out of the JSON when nothing is known, while the
 * other fields fall back to a default.
 */
#include "OVStatistics/Event/OVSReportModel.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/Util/NSString+OVS.h"
#include "UIKit/UIScreen.h"

namespace {

std::mutex& reportTelephonyMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

// Returns a bare reference, so callers must hold reportTelephonyMutex(). The object is never
// freed, which keeps it usable while other statics are destroyed at exit.
OVSTelephonyInfo& reportTelephony() {
    static OVSTelephonyInfo* const info = new OVSTelephonyInfo;
    return *info;
}

}  // namespace

OVSTelephonyInfo OVSTelephonyInfo::sharedNetworkInfo() {
    std::lock_guard lock(reportTelephonyMutex());
    return reportTelephony();
}

void OVSTelephonyInfo::setSharedNetworkInfo(OVSTelephonyInfo info) {
    std::lock_guard lock(reportTelephonyMutex());
    reportTelephony() = std::move(info);
}

std::string OVSReportModel::checkMobileCarrier() {
    const auto info = OVSTelephonyInfo::sharedNetworkInfo();
    if (info.mobileCountryCode != "460" || info.mobileNetworkCode.empty()) return {};
    // The network code is text that may have a leading zero; atoi turns "01" into 1, which selects
    // the second group.
    switch (std::atoi(info.mobileNetworkCode.c_str())) {
        case 0: case 2: case 7: return "移动";
        case 1: case 6: return "联通";
        case 3: case 5: return "电信";
        case 20: return "铁通";
        default: return {};
    }
}

std::string OVSReportModel::getCurrentNetworkType() {
    if (auto delegate = OVStatistics::sharedInstance()->delegate()) {
        // Status 2 settles on wifi and 1 goes on to the radio check; any other reported status
        // gives an empty name. Without a delegate or a status, the radio decides as well.
        if (auto status = delegate->ovsNetworkReachabilityStatus()) {
            if (*status == 2) return "wifi";
            if (*status != 1) return {};
        }
    }
    const std::string radio = OVSTelephonyInfo::sharedNetworkInfo().currentRadioAccessTechnology;
    const std::string prefix = "CTRadioAccessTechnology";
    // "CTRadioAccessTechnologyLTE" becomes "LTE" and so "4G"; a name without the prefix is
    // compared as it stands, and one not listed below gives an empty result.
    const std::string tech = radio.rfind(prefix, 0) == 0 ? radio.substr(prefix.size()) : radio;
    if (tech == "GPRS" || tech == "Edge" || tech == "CDMA1x") return "2G";
    if (tech == "HSDPA" || tech == "HSUPA" || tech == "WCDMA" || tech == "CDMAEVDORev0" || tech == "CDMAEVDORevA" ||
        tech == "CDMAEVDORevB" || tech == "eHRPD")
        return "3G";
    if (tech == "LTE") return "4G";
    return {};
}

OVSReportModel::OVSReportModel() {
    if (auto delegate = OVStatistics::sharedInstance()->delegate()) delegate->ovsLiveUpdateData();
    const OVSConfig& config = OVSConfig::sharedInstance();
    OS_V = config.OS_V().value_or("");
    JQS_v = config.JQS_v().value_or("7");
    if (ovs_isValidString(config.ch_Id())) ch_Id = config.ch_Id();
    if (auto name = checkMobileCarrier(); !name.empty()) carrier = name;
    model_Id = config.model_Id().value_or("");
    if (auto type = getCurrentNetworkType(); !type.empty()) net_type = type;
    auto screen = UIScreen::mainScreen();
    const CGRect bounds = screen->bounds();
    char text[64];
    // Points times scale gives pixels: 375 by 667 at scale 2 is written as "750*1334". The buffer
    // is used again for the frequency, so resolution has to copy it before then.
    std::snprintf(text, sizeof text, "%.0f*%.0f", bounds.size.width * screen->scale(),
                  bounds.size.height * screen->scale());
    resolution = text;
    timestamp_s = OVSCommon::sharedInstance().uniqueTimestamp();
    uuid = config.uuid().value_or("");
    account = ovs_isValidString(config.account()) ? *config.account() : "anonymous";
    uid = config.uid().value_or("");
    // No advertising identifier on this platform: tracking is never enabled.
    idfa = ovs_isValidString(config.idfa()) ? *config.idfa() : std::string();
    std::snprintf(text, sizeof text, "%.0f", config.updateSessionPeriod());
    frequency = text;
}

nlohmann::json OVSReportModel::dictionaryRepresentation() const {
    nlohmann::json out = {{"OS_V", OS_V},       {"JQS_v", JQS_v},       {"model_Id", model_Id},
                          {"resolution", resolution}, {"timestamp_s", timestamp_s}, {"uuid", uuid},
                          {"account", account}, {"uid", uid},           {"idfa", idfa},
                          {"frequency", frequency}};
    if (ch_Id) out["ch_Id"] = *ch_Id;
    if (carrier) out["carrier"] = *carrier;
    if (net_type) out["net_type"] = *net_type;
    nlohmann::json list = nlohmann::json::array();
    for (const auto& event : events) list.push_back(event->dictionaryRepresentation());
    out["events"] = std::move(list);
    return out;
}
