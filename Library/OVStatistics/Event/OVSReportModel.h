// The envelope of one upload batch: device, app build, network and account at
// the moment of sending, and the batch's events in their upload form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSEventModel.h"

// The telephony facts the envelope reads (carrier codes and the radio's
// access technology). This machine has no modem: the defaults describe a
// device without a SIM and without a radio; tests set them.
struct OVSTelephonyInfo {
    std::string mobileCountryCode;
    std::string mobileNetworkCode;
    std::string currentRadioAccessTechnology;  // "CTRadioAccessTechnologyLTE", ...

    static OVSTelephonyInfo sharedNetworkInfo();
    static void setSharedNetworkInfo(OVSTelephonyInfo info);
};

class OVSReportModel {
public:
    // Asks the delegate to refresh the settings first, then fills the fields.
    OVSReportModel();

    std::string OS_V, JQS_v;
    std::optional<std::string> ch_Id, carrier;
    std::string model_Id;
    std::optional<std::string> net_type;
    std::string resolution;
    double timestamp_s = 0;
    std::string uuid, account, uid, idfa, frequency;
    std::vector<OVSEventModelPtr> events;

    nlohmann::json dictionaryRepresentation() const;

    static std::string checkMobileCarrier();
    static std::string getCurrentNetworkType();
};
