/*
 * Loads the shops file into a JSON tree keyed by shop id and answers lookups by id and by
 * province. The first sharedDB call reads the file, and the instance is then kept, so a load that
 * failed is not tried again until the shared instance is reset. Lookups return pointers into the
 * tree, so a caller must hold the database while using them. After a failed load every lookup
 * simply finds nothing.
 */
#include "QVShop/QVShopsDB.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "Foundation/KVJSONReading.h"
#include "Foundation/NSFileManager.h"
#include "Kits/Bugly/Bugly.h"
#include "QVLog/QVLogger.h"
#include "QVReservation/Common/QVReservationShopNames.h"
#include "QVWebResource/QVWebResourceManager.h"

namespace {

constexpr const char* kShopsLogFile = "Module/QVShop/QVShop/Classes/BaseShop/DB/QVShopsDB";

std::mutex& sharedMutex() {
    // Created on first use and never destroyed, so static initializers and code running at exit
    // can both use it.
    static auto* m = new std::mutex;
    return *m;
}
std::shared_ptr<QVShopsDB>& sharedSlot() {
    static auto* slot = new std::shared_ptr<QVShopsDB>;
    return *slot;
}

// The reservation screens name a shop by its id from these records.
[[maybe_unused]] const bool kQVShopsDBNamesInstalled = [] {
    // Registered during static initialization. The lambda opens the database itself when a name is
    // looked up, and a missing or non-string name gives no result.
    QVReservationSetShopNameLookup([](const std::string& shopId) -> std::optional<std::string> {
        const auto db = QVShopsDB::sharedDB();  // holds the record while it is read
        const nlohmann::json* record = db->shopDataWithId(shopId);
        if (!record) return std::nullopt;
        auto name = record->find("name");
        if (name == record->end() || !name->is_string()) return std::nullopt;
        return name->get<std::string>();
    });
    return true;
}();

}  // namespace

std::shared_ptr<QVShopsDB> QVShopsDB::sharedDB() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    // Built under the lock, so simultaneous first callers wait for one load. The constructor must
    // not call sharedDB, as this mutex cannot be locked twice by one thread.
    if (!slot) slot = std::make_shared<QVShopsDB>(resourcePath());
    return slot;
}

void QVShopsDB::resetSharedDBForTesting() {
    std::lock_guard lock(sharedMutex());
    // Releases only the slot's reference; callers still holding the old instance can go on using
    // it and its records.
    sharedSlot().reset();
}

std::optional<std::string> QVShopsDB::resourcePath() {
    return QVWebResourceManager::sharedManager()->resourcePathWithKey(kQVShopsResourceKey);
}

QVShopsDB::QVShopsDB(const std::optional<std::string>& path) {
    QVLogger::logWithLevel(3, kShopsLogFile, __LINE__, "QVShop", "Load shops data at: %s",
                           path ? path->c_str() : "(null)");
    NSErrorPtr error;
    std::string content;
    bool read = false;
    if (path) {
        std::ifstream in(*path, std::ios::binary);
        if (in) {
            std::ostringstream buffer;
            buffer << in.rdbuf();
            content = buffer.str();
            // An empty file counts as read, which leaves the verdict on its content to the parser.
            read = !in.bad();
        }
    }
    if (!read) {
        error = NSError::errorWithDomain("com.qv.shop", -1, {{"filePath", path.value_or("invalid path")}});
    } else {
        auto parsed = KVJSONParse(content);
        if (parsed.is_discarded()) {
            error = NSError::errorWithDomain(NSCocoaErrorDomain, 3840,
                                             {{NSLocalizedDescriptionKey, std::string("The shops file is not JSON.")}});
        } else {
            // The tree takes its final place before any record's address is stored, and it is
            // const, so the pointers in the index stay valid.
            shopsDataMap_ = std::make_shared<const nlohmann::json>(std::move(parsed));
            // Valid JSON of another kind, such as an array, is not reported as an error; it just
            // leaves the index empty.
            if (shopsDataMap_->is_object()) {
                for (const auto& record : *shopsDataMap_) {
                    if (!record.is_object()) continue;
                    auto it = record.find("provinceName");
                    if (it == record.end() || !it->is_string()) continue;
                    // Object members are visited in key order, so a province's records are sorted
                    // by id as text: "10" comes before "9".
                    byProvince_[it->get<std::string>()].push_back(&record);
                }
            }
        }
    }
    if (error) {
        QVLogger::logWithLevel(5, kShopsLogFile, __LINE__, "QVShop", "Failed to load shops data, error is: %s",
                               error->domain.c_str());
        Bugly::reportError(error);
    }
}

const nlohmann::json* QVShopsDB::shopDataWithId(const std::string& shopId) const {
    if (shopId.empty() || !shopsDataMap_ || !shopsDataMap_->is_object()) return nullptr;
    auto it = shopsDataMap_->find(shopId);
    // A record that is not an object counts as missing, so callers can read members from the
    // result without testing its type.
    if (it == shopsDataMap_->end() || !it->is_object()) return nullptr;
    return &*it;
}

const std::vector<const nlohmann::json*>& QVShopsDB::recordsOfProvince(const std::string& provinceName) const {
    // Gives an unknown province a lasting empty list to refer to, since the result is returned by
    // reference.
    static const std::vector<const nlohmann::json*> none;
    auto it = byProvince_.find(provinceName);
    return it == byProvince_.end() ? none : it->second;
}
