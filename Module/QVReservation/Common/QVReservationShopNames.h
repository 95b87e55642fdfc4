// The names of the local shop records, for the screens that name a shop by
// its id alone (the choose screen's shop groups). The shops database belongs
// to the shop module, which is built on this one: it installs its lookup
// here when it is linked into the program.
#pragma once

#include <functional>
#include <optional>
#include <string>

using QVReservationShopNameLookup = std::function<std::optional<std::string>(const std::string& shopId)>;

// Replaces the lookup; an empty one takes it away.
void QVReservationSetShopNameLookup(QVReservationShopNameLookup lookup);
// The "name" of the local record of the shop; nullopt without a record, or
// when no shops database is linked in.
std::optional<std::string> QVReservationLocalShopName(const std::string& shopId);
