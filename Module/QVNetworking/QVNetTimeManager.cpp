#include "QVNetworking/QVNetTimeManager.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSNotificationCenter.h"

namespace {

// The text of a header value, when it is a string of any kind.
std::optional<std::string_view> stringValue(const std::any& value) {
    if (const auto* s = std::any_cast<std::string>(&value)) return std::string_view(*s);
    if (const auto* s = std::any_cast<std::string_view>(&value)) return *s;
    if (const auto* s = std::any_cast<const char*>(&value))
        return *s ? std::optional(std::string_view(*s)) : std::nullopt;
    if (const auto* s = std::any_cast<std::optional<std::string>>(&value)) {
        if (*s) return std::string_view(**s);
    }
    return std::nullopt;
}

}  // namespace

std::shared_ptr<QVNetTimeManager> QVNetTimeManager::shareManager() {
    static const std::shared_ptr<QVNetTimeManager> instance = create();
    return instance;
}

std::shared_ptr<QVNetTimeManager> QVNetTimeManager::create() {
    auto manager = std::make_shared<QVNetTimeManager>(Passkey{});
    std::weak_ptr<QVNetTimeManager> weak = manager;
    manager->foregroundObservation_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        kQVAppWillEnterForegroundNotification, nullptr, dispatch_get_main_queue(), [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->AppBackItem();
        });
    return manager;
}

QVNetTimeManager::QVNetTimeManager(Passkey) {}

QVNetTimeManager::~QVNetTimeManager() {
    if (foregroundObservation_) NSNotificationCenter::defaultCenter()->removeObserver(foregroundObservation_);
    if (netAssociation_) netAssociation_->finish();
}

int64_t QVNetTimeManager::getSystemUpTimes() {
    return static_cast<int64_t>(std::floor(KVClock::monotonicNow()));
}

void QVNetTimeManager::judgeTime(const std::any& value) {
    if (!needJudgeTime_) return;
    const auto text = stringValue(value);
    if (!text || text->empty()) return;
    const std::optional<double> server = KVParseRFC822Date(*text);
    if (!server) return;

    const double device = KVClock::wallNow();
    bool right;
    if (std::fabs(*server - device) > kQVNetTimeAllowedDifference) {
        startNetworkTimeQuery();
        rulerTimeInterval_ = *server;
        right = false;
    } else {
        rulerTimeInterval_ = device;
        right = true;
    }
    caculateTimeInterVal_ = rulerTimeInterval_ - static_cast<double>(getSystemUpTimes());
    timeIsRight_ = right;
    needJudgeTime_ = false;
}

void QVNetTimeManager::startNetworkTimeQuery() {
    // An unknown name or an unusable address leaves the server's Date as the
    // ruler; nothing else depends on the query.
    const std::optional<std::string> address = NTPClient::ipAddressForHost(ntpServerHost_);
    if (!address) return;
    std::shared_ptr<NTPClient> client = NTPClient::create(*address, ntpServerPort_);
    if (!client) return;
    client->setDelegate(self_as<QVNetTimeManager>());
    netAssociation_ = client;
    client->sendTimeQuery();
}

void QVNetTimeManager::reportFromDelegate() {
    const std::shared_ptr<NTPClient> client = netAssociation_;
    if (!client) return;
    // A query that ended without a valid answer keeps the current ruler.
    if (const std::optional<double> offset = client->offset()) {
        rulerTimeInterval_ = KVClock::wallNow() - *offset;
        caculateTimeInterVal_ = rulerTimeInterval_ - static_cast<double>(getSystemUpTimes());
    }
    client->finish();
}

void QVNetTimeManager::AppBackItem() {
    if (needJudgeTime_) return;
    const double corrected = caculateTimeInterVal_ + static_cast<double>(getSystemUpTimes());
    timeIsRight_ = std::fabs(corrected - KVClock::wallNow()) <= kQVNetTimeAllowedDifference;
}

double QVNetTimeManager::currentTimeInterVal() const {
    if (timeIsRight_) return KVClock::wallNow();
    return caculateTimeInterVal_ + static_cast<double>(getSystemUpTimes());
}

double QVNetTimeManager::currentDate() const {
    return currentTimeInterVal();
}
