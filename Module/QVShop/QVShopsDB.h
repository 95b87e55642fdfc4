// The process-wide database of the shops file "qvshops.json" (offline
// resource "qvshops"): shop id -> the shop's record. Loaded once, on the
// first sharedDB(); a file installed later takes effect at the next launch.
//
// The file is the one the offline-resource store answers for "qvshops": the
// copy it installed from the CDN, else the built-in copy in the store's
// bundle. A file that cannot be read or parsed is logged and reported to
// the crash kit ("com.qv.shop" / -1 with "filePath" for a missing one); the
// map is then nil and every lookup answers nil.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr const char* kQVShopsResourceKey = "qvshops";
inline constexpr const char* kQVShopsFileName = "qvshops.json";

class QVShopsDB {
public:
    static std::shared_ptr<QVShopsDB> sharedDB();

    // The whole map; nullptr when the file could not be loaded.
    std::shared_ptr<const nlohmann::json> shopsDataMap() const { return shopsDataMap_; }
    // The record of the id, or nullptr (also for an empty id).
    const nlohmann::json* shopDataWithId(const std::string& shopId) const;
    // The records whose "provinceName" is the name, in the map's order (an
    // index made at load, so a province's stores are found without walking
    // the whole file).
    const std::vector<const nlohmann::json*>& recordsOfProvince(const std::string& provinceName) const;

    // Where the current shops file is, as the offline-resource store answers
    // for "qvshops"; nullopt when there is none.
    static std::optional<std::string> resourcePath();

    // Loads the file at `path` (tests and benchmarks).
    explicit QVShopsDB(const std::optional<std::string>& path);
    // The next sharedDB() loads the file again.
    static void resetSharedDBForTesting();

private:
    std::shared_ptr<const nlohmann::json> shopsDataMap_;
    std::map<std::string, std::vector<const nlohmann::json*>, std::less<>> byProvince_;
};
