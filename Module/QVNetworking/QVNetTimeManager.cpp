/*
 * Keeps a usable current time even when the device's wall clock is wrong, by adding a stored base
 * to the monotonic clock. The first readable server date given to judgeTime sets the base and
 * decides whether the wall clock can be used; if the two differ too much, a network time query is
 * started, and reportFromDelegate refines the base from its answer. Each return to the foreground
 * repeats the comparison. Callers get the wall clock while it is judged right, and base plus
 * monotonic seconds otherwise.
 */
#include "QVNetworking/QVNetTimeManager.h"

#include <cmath>
#include <optional>
#include <string_view>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSDateFormatter.h"
#include "Foundation/NSNotificationCenter.h"
#include "QVNetworking/QVNetConfig.h"

namespace {

// The text of a header value, when it is a string of any kind.
std::optional<std::string_view> stringValue(const std::any& value) {
    // The view returned points into the caller's value, so it must not outlive that value.
    if (const auto* s = std::any_cast<std::string>(&value)) return std::string_view(*s);
    if (const auto* s = std::any_cast<std::string_view>(&value)) return *s;
    if (const auto* s = std::any_cast<const char*>(&value))
        return *s ? std::optional(std::string_view(*s)) : std::nullopt;
    if (const auto* s = std::any_cast<std::optional<std::string>>(&value)) {
        if (*s) return std::string_view(**s);
    }
    return std::nullopt;
}

struct HostAndPort {
    std::string host;
    uint16_t port = NTPClient::kDefaultPort;
};

// "host", "host:port", "[v6]" or "[v6]:port"; a bare IPv6 address (two
// colons or more) has no port. A port that is not 1-65535 is no server.
std::optional<HostAndPort> splitHostAndPort(std::string_view text) {
    HostAndPort out;
    std::optional<std::string_view> portText;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        // The brackets are dropped: "[v6]:123" gives host "v6" and port 123.
        out.host = std::string(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            portText = rest.substr(1);
        }
    } else if (const size_t colon = text.find(':'); colon != std::string_view::npos && text.rfind(':') == colon) {
        out.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
    } else {
        out.host = std::string(text);
    }
    if (portText) {
        // Five digits at most keep the sum at or below 99999, so it cannot overflow; "70000" is
        // parsed and then refused by the range check.
        if (portText->empty() || portText->size() > 5) return std::nullopt;
        unsigned value = 0;
        for (char c : *portText) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535) return std::nullopt;
        out.port = static_cast<uint16_t>(value);
    }
    return out;
}

// The configured time server; nullopt when none (or an unusable setting).
std::optional<HostAndPort> configuredTimeServer() {
    const std::string setting = QVNetConfig::hosts().time;
    if (setting.empty()) return std::nullopt;
    auto server = splitHostAndPort(setting);
    // A setting such as ":123" splits into a port and an empty host, which counts as no server.
    if (!server || server->host.empty()) return std::nullopt;
    return server;
}

}  // namespace

std::shared_ptr<QVNetTimeManager> QVNetTimeManager::shareManager() {
    static const std::shared_ptr<QVNetTimeManager> instance = create();
    return instance;
}

// The observer is added here and not in the constructor because a weak pointer to the manager
// exists only once a shared_ptr owns it. Capturing it weakly keeps the notification center from
// holding the manager alive.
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

// Whole seconds, rounded down. The base and later readings both use this value, so the time worked
// out from them is less than a second off the ruler.
int64_t QVNetTimeManager::getSystemUpTimes() {
    return static_cast<int64_t>(std::floor(KVClock::monotonicNow()));
}

// needJudgeTime_ is cleared only at the end, so a missing, empty or unreadable date leaves the
// judgement open for the next response.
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
    // A ruler of 1000000 at 400 monotonic seconds gives a base of 999600; a minute later 999600 +
    // 460 = 1000060, however the wall clock was changed meanwhile.
    caculateTimeInterVal_ = rulerTimeInterval_ - static_cast<double>(getSystemUpTimes());
    timeIsRight_ = right;
    needJudgeTime_ = false;
}

std::string QVNetTimeManager::ntpServerHost() const {
    // An explicit host wins; otherwise the setting is looked up on every call. Host and port are
    // overridden independently of each other.
    if (ntpServerHost_) return *ntpServerHost_;
    const auto configured = configuredTimeServer();
    return configured ? configured->host : std::string();
}

uint16_t QVNetTimeManager::ntpServerPort() const {
    if (ntpServerPort_) return *ntpServerPort_;
    const auto configured = configuredTimeServer();
    return configured ? configured->port : NTPClient::kDefaultPort;
}

void QVNetTimeManager::startNetworkTimeQuery() {
    // No configured server asks nobody; an unknown name or an unusable
    // address leaves the server's Date as the ruler too. Nothing else
    // depends on the query.
    const std::string host = ntpServerHost();
    if (host.empty()) return;
    const std::optional<std::string> address = NTPClient::ipAddressForHost(host);
    if (!address) return;
    std::shared_ptr<NTPClient> client = NTPClient::create(*address, ntpServerPort());
    if (!client) return;
    client->setDelegate(self_as<QVNetTimeManager>());
    // Stored before the query is sent, because reportFromDelegate returns at once when it finds no
    // client here.
    netAssociation_ = client;
    client->sendTimeQuery();
}

void QVNetTimeManager::reportFromDelegate() {
    // The local copy keeps the client alive through finish(), even if netAssociation_ changes
    // meanwhile.
    const std::shared_ptr<NTPClient> client = netAssociation_;
    if (!client) return;
    // A query that ended without a valid answer keeps the current ruler.
    if (const std::optional<double> offset = client->offset()) {
        // A positive offset means the device runs ahead: wall time 1005 with offset 5 gives 1000.
        rulerTimeInterval_ = KVClock::wallNow() - *offset;
        caculateTimeInterVal_ = rulerTimeInterval_ - static_cast<double>(getSystemUpTimes());
    }
    client->finish();
}

void QVNetTimeManager::AppBackItem() {
    // Until a date has been judged there is no base to compare the wall clock with.
    if (needJudgeTime_) return;
    const double corrected = caculateTimeInterVal_ + static_cast<double>(getSystemUpTimes());
    // The verdict can change either way: a wall clock set right is used again, and one moved too
    // far is dropped.
    timeIsRight_ = std::fabs(corrected - KVClock::wallNow()) <= kQVNetTimeAllowedDifference;
}

double QVNetTimeManager::currentTimeInterVal() const {
    if (timeIsRight_) return KVClock::wallNow();
    // This branch advances in one-second steps, unlike the wall clock above.
    return caculateTimeInterVal_ + static_cast<double>(getSystemUpTimes());
}

double QVNetTimeManager::currentDate() const {
    return currentTimeInterVal();
}
