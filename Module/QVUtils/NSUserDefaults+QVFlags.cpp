/*
 * Stores and reads back a yes/no confirmation and an optional timestamp, with each setter
 * following its write by synchronize.
 */
#include "QVUtils/NSUserDefaults+QVFlags.h"

void setConfirmedThirdPartyReservationMallAlert(const std::shared_ptr<NSUserDefaults>&, bool confirmed) {
    auto standard = NSUserDefaults::standardUserDefaults();
    standard->setBool(confirmed, kConfirmedThirdPartyReservationMallAlertKey);
    standard->synchronize();
}

bool isConfirmedThirdPartyReservationMallAlert(const std::shared_ptr<NSUserDefaults>&) {
    return NSUserDefaults::standardUserDefaults()->boolForKey(kConfirmedThirdPartyReservationMallAlertKey);
}

void setLastPushRemindAlertedDate(const std::shared_ptr<NSUserDefaults>&, std::optional<double> date) {
    auto standard = NSUserDefaults::standardUserDefaults();
    // JSON null stands for no date; a 0 would read back as a real date, the start of 1970.
    standard->setObject(date ? nlohmann::json(*date) : nlohmann::json(), kLastPushRemindAlertedDateKey);
    standard->synchronize();
}

std::optional<double> lastPushRemindAlertedDate(const std::shared_ptr<NSUserDefaults>&) {
    const nlohmann::json value = NSUserDefaults::standardUserDefaults()->objectForKey(kLastPushRemindAlertedDateKey);
    // An absent value or a non-number, such as the string "5", gives nullopt here; get would throw
    // on it.
    if (!value.is_number()) return std::nullopt;
    return value.get<double>();
}
