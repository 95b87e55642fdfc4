// The upload envelope's device, network and account fields.
#include "OVStatistics/Event/OVSReportModel.h"
#include "StatisticsTestSupport.h"
#include "UIKit/KVDeviceProfile.h"

using ovstest::StatisticsTest;

TEST_F(StatisticsTest, EnvelopeDescribesDeviceNetworkAndAccount) {
    struct Case {
        std::string mcc, mnc, radio;
        // Reachability outranks the radio: 2 gives "wifi" despite Edge, and 0 leaves the network
        // type out despite LTE. With 1, or with no value, the radio decides, as LTE gives "4G" and
        // WCDMA "3G". The carrier comes from the two codes alone, and "6" works without a leading
        // zero.
        std::optional<int> reachability;
        std::optional<std::string> carrier, netType;
    } cases[] = {
        {"460", "00", "CTRadioAccessTechnologyLTE", 1, "移动", "4G"},
        {"460", "6", "CTRadioAccessTechnologyWCDMA", std::nullopt, "联通", "3G"},
        {"460", "20", "CTRadioAccessTechnologyEdge", 2, "铁通", "wifi"},
        {"310", "03", "CTRadioAccessTechnologyLTE", 0, std::nullopt, std::nullopt},
        {"", "", "", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& test : cases) {
        OVSTelephonyInfo::setSharedNetworkInfo({test.mcc, test.mnc, test.radio});
        delegate->reachability = test.reachability;
        const nlohmann::json envelope = OVSReportModel().dictionaryRepresentation();
        // The key is looked for first because indexing a const JSON object by a missing key is not
        // allowed. An absent field thus compares as nullopt.
        EXPECT_EQ(envelope.contains("carrier") ? std::optional<std::string>(envelope["carrier"]) : std::nullopt,
                  test.carrier);
        EXPECT_EQ(envelope.contains("net_type") ? std::optional<std::string>(envelope["net_type"]) : std::nullopt,
                  test.netType);
    }
    // The telephony info is shared, so the last case is cleared before going on.
    OVSTelephonyInfo::setSharedNetworkInfo({});
    // The period is sent as text with its fraction cut, 10.4 as "10". It is set back to -1 before
    // the checks.
    OVSConfig::sharedInstance().setUpdateSessionPeriod(10.4);
    const nlohmann::json first = OVSReportModel().dictionaryRepresentation();
    const nlohmann::json second = OVSReportModel().dictionaryRepresentation();
    OVSConfig::sharedInstance().setUpdateSessionPeriod(-1);
    EXPECT_EQ(first["account"], "anonymous");
    EXPECT_EQ(first["uid"], "");
    EXPECT_EQ(first["uuid"], "device-1");
    EXPECT_EQ(first["frequency"], "10");
    EXPECT_EQ(first["resolution"], "1125*2436");  // the default device: 375 x 812 at scale 3
    // Two envelopes made back to back must still differ in time, in the order they were made.
    EXPECT_LT(first["timestamp_s"].get<double>(), second["timestamp_s"].get<double>());
    EXPECT_EQ(first["events"], nlohmann::json::array());
}
