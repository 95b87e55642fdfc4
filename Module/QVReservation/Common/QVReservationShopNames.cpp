/*
 * Holds one replaceable lookup behind a mutex and calls it to name a shop.
 */
#include "QVReservation/Common/QVReservationShopNames.h"

#include <mutex>

namespace {

std::mutex& lookupMutex() {
    // Never deleted, so the mutex stays usable while the program's other statics are destroyed.
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Installed while the program's statics are made, so it lives in a function.
QVReservationShopNameLookup& installedLookup() {
    static auto* lookup = new QVReservationShopNameLookup;
    return *lookup;
}

}  // namespace

void QVReservationSetShopNameLookup(QVReservationShopNameLookup lookup) {
    std::lock_guard lock(lookupMutex());
    installedLookup() = std::move(lookup);
}

std::optional<std::string> QVReservationLocalShopName(const std::string& shopId) {
    QVReservationShopNameLookup lookup;
    {
        // Only the copy is made under the lock; the lookup then runs without it and may itself
        // install another.
        std::lock_guard lock(lookupMutex());
        lookup = installedLookup();
    }
    return lookup ? lookup(shopId) : std::nullopt;
}
