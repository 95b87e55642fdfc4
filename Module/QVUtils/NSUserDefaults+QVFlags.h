// Two remembered answers of other screens, kept in the standard user
// defaults whichever defaults object is passed.
#pragma once

#include <memory>
#include <optional>

#include "Foundation/NSUserDefaults.h"

inline constexpr const char* kConfirmedThirdPartyReservationMallAlertKey = "kConfirmedThirdPartyReservationMallAlert";
inline constexpr const char* kLastPushRemindAlertedDateKey = "kLastPushRemindAlertedDate";

// The member confirmed the notice of the external reservation platforms page.
void setConfirmedThirdPartyReservationMallAlert(const std::shared_ptr<NSUserDefaults>& defaults, bool confirmed);
bool isConfirmedThirdPartyReservationMallAlert(const std::shared_ptr<NSUserDefaults>& defaults);

// When the push-permission reminder was last shown (seconds since 1970);
// nil removes it.
void setLastPushRemindAlertedDate(const std::shared_ptr<NSUserDefaults>& defaults, std::optional<double> date);
std::optional<double> lastPushRemindAlertedDate(const std::shared_ptr<NSUserDefaults>& defaults);
