/*
 * Writes and reads a single storage entry holding a point and, optionally, its reverse geocode.
 * Saving builds the entry afresh and replaces it whole, while the two readers fetch it separately
 * and check its shape before using it, so a damaged entry reads as nil.
 */
#include "QVLBS/QVLBSCacheManager.h"

#include "Foundation/KVJSONReading.h"
#include "QVStorage/QVUserStorage.h"

std::shared_ptr<QVLBSCacheManager> QVLBSCacheManager::sharedManager() {
    // The pointer is allocated once and never deleted, so the manager stays usable while other
    // statics are destroyed at exit.
    static auto* shared = new std::shared_ptr<QVLBSCacheManager>(std::make_shared<QVLBSCacheManager>());
    return *shared;
}

void QVLBSCacheManager::saveLocationAndAMapLocationReGeocode(const CLLocationPtr& location,
                                                            const AMapLocationReGeocodePtr& regeocode) {
    if (!location) return;
    nlohmann::json entry = nlohmann::json::object();
    entry["location"] = nlohmann::json::array({location->coordinate().latitude, location->coordinate().longitude});
    // Without a reverse geocode the new entry has no "regeocode" at all, so an older address is
    // never paired with the newer point.
    if (regeocode) {
        const std::string text = regeocode->toJSON().dump();
        if (text.empty()) return;
        entry["regeocode"] = text;
    }
    QVUserStorage::setObjectForKey(entry, std::string(kQVLBSLocationAndReGeocode));
}

CLLocationPtr QVLBSCacheManager::readLocation() const {
    const auto entry = QVUserStorage::objectForKey(std::string(kQVLBSLocationAndReGeocode));
    if (!entry || !entry->is_object()) return nullptr;
    const auto it = entry->find("location");
    if (it == entry->end() || !it->is_array() || it->size() != 2) return nullptr;
    if (!(*it)[0].is_number() || !(*it)[1].is_number()) return nullptr;
    // Only latitude and longitude are stored; the other arguments are constants and say nothing
    // about the original fix.
    return std::make_shared<CLLocation>(CLLocationCoordinate2D{(*it)[0].get<double>(), (*it)[1].get<double>()}, 0, 0,
                                        -1, 0);
}

AMapLocationReGeocodePtr QVLBSCacheManager::readAMapLocationReGeocode() const {
    const auto entry = QVUserStorage::objectForKey(std::string(kQVLBSLocationAndReGeocode));
    if (!entry || !entry->is_object()) return nullptr;
    const auto it = entry->find("regeocode");
    if (it == entry->end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return nullptr;
    // The reverse geocode was saved as JSON text inside the entry, so it needs a second parse;
    // text that does not parse gives nil.
    const auto parsed = KVJSONParse(it->get_ref<const std::string&>());
    return parsed.is_discarded() ? nullptr : AMapLocationReGeocode::fromJSON(parsed);
}
