/*
 * Connects the statistics classes of the separate screens to the one OVStatistics engine by
 * installing callbacks in them. Most callbacks pass the event name and parameters straight to
 * recordEvent; the tab bar and home ones go to recordNTK instead. Web page events arrive as raw
 * text, so they pass through recordPageEvent, which checks size and shape before the engine sees
 * them. The page lookup for crash reports is installed at the same place and picks its source by
 * the calling thread.
 */
#include "QVStatistics/QVStatisticsWiring.h"

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "OVStatistics/OVSCommon.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "QVCart/QVCartStatistics.h"
#include "QVInvoice/QVInvoiceStatistics.h"
#include "QVHome/Cells/QVHomeStatistics.h"
#include "QVLog/QVLogger.h"
#include "QVMall/Classes/QVMallStatistics.h"
#include "QVAddressManager/QVAddressStatistics.h"
#include "QVOrder/QVOrderTrack.h"
#include "QVOrderConfirm/QVOrderConfirmSupport.h"
#include "QVReservation/Common/QVReservationStatistics.h"
#include "QVServices/QVOVZuzadavuManager.h"
#include "QVShop/QVShopStatistics.h"
#include "QVTabBar/QVTabBarStatistics.h"
#include "QVWebBridge/QVStatisticBridge.h"

bool QVStatisticsWiring::recordPageEvent(const std::string& eventJson) {
    // The limit applies to the raw text before parsing, so an oversized event costs no parse. Text
    // of exactly the limit still passes.
    const unsigned long limit = OVSConfig::sharedInstance().h5EventMaxBytes();
    if (eventJson.size() > limit) {
        QVLog(4, "QVStatistics", "Page event of %zu bytes refused (limit %lu)", eventJson.size(), limit);
        return false;
    }
    nlohmann::json event = KVJSONParse(eventJson);
    // One test turns away both text that did not parse and valid JSON of another kind, such as an
    // array. The string-keyed write below needs an object.
    if (!event.is_object()) {
        QVLog(4, "QVStatistics", "Page event refused: not a JSON object");
        return false;
    }
    // Overwrites whatever the page sent: {"realTime":true} reaches the engine with false.
    event["realTime"] = false;
    OVStatistics::sharedInstance()->recordH5EventJson(event);
    return true;
}

std::optional<std::string> QVStatisticsWiring::crashPageScheme() {
    OVSPageSchemePtr page;
    if (KVIsMainThread()) {
        // Without a delegate the page stays null and the answer is nullopt.
        if (auto host = OVStatistics::sharedInstance()->delegate()) page = host->ovsTopvcScheme();
    } else {
        page = OVSCommon::sharedInstance().locpage();
    }
    return page ? page->scheme() : std::nullopt;
}

void QVStatisticsWiring::installRecorders() {
    // The callbacks capture nothing and look the engine up at call time, so none of them holds a
    // pointer to it.
    QVOVZuzadavuManager::setTopSchemeProvider(&crashPageScheme);
    QVOrderTrack::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVReservationStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVShopStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVAddressStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVTabBarStatistics::setRecordNTK([](const std::string& event, const nlohmann::json& params) {
        OVStatistics::sharedInstance()->recordNTK(event, params);
    });
    // The answer of recordPageEvent is dropped here, so a refusal shows only in the log.
    QVStatisticBridge::setRecorder([](const std::string& eventJson) { recordPageEvent(eventJson); });
    QVCartStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVInvoiceStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVOrderConfirmStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    QVHomeStatistics::setRecordNTK([](const std::string& event, const nlohmann::json& params) {
        OVStatistics::sharedInstance()->recordNTK(event, params);
    });
    QVMallStatistics::setRecorder([](const std::string& event, const nlohmann::json& parameters) {
        OVStatistics::sharedInstance()->recordEvent(event, parameters);
    });
    // This one records nothing: it lets the mall code ask the engine to refresh its page.
    QVMallStatistics::setPageRefresher([] { OVStatistics::sharedInstance()->refreshPage(); });
}
