/*
 * Loads an encrypted configuration in the background and answers lookups from the decrypted map.
 * config() reads the resource file and gives its encrypted key to QVRSA, whose callback leads to
 * finishLoad; that derives the AES key, decrypts the parts and stores them together. A failed load
 * leaves the map as it was, and lookups that find nothing return the caller's default. The map is
 * shared between threads under lock_, and readers work on copies.
 */
#include "QVServices/QVAppConfig.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSError.h"
#include "JQLog/JQLog.h"
#include "Kits/Bugly/Bugly.h"
#include "QVNetworking/QVAESCrypt.h"
#include "QVNetworking/QVRSA.h"
#include "QVServices/QVAppConfigSettings.h"
#include "QVWebResource/QVWebResourceManager.h"

OBJC_REGISTER(QVAppConfig);

namespace {

std::mutex gPathProviderMutex;
QVAppConfig::ResourcePathProvider gPathProvider;

std::optional<std::string> resourcePath() {
    QVAppConfig::ResourcePathProvider provider;
    {
        // The lock covers only the copy. The provider is called after it is released, so a slow
        // provider blocks nobody and one that calls setResourcePathProvider does not deadlock.
        std::lock_guard lock(gPathProviderMutex);
        provider = gPathProvider;
    }
    // The answer of a provider is final, even when it is nothing; the web resource manager is
    // asked only when no provider is set.
    if (provider) return provider();
    return QVWebResourceManager::sharedManager()->resourcePathWithKey(kQVAppConfigResourceKey);
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Keeps the main run loop from calling itself idle while a load is under way.
struct LoadActivity {
    LoadActivity() { RunLoop::main().beginActivity(); }
    ~LoadActivity() { RunLoop::main().endActivity(); }
};

}  // namespace

std::shared_ptr<QVAppConfig> QVAppConfig::shared() {
    static const std::shared_ptr<QVAppConfig> instance = [] {
        auto made = std::make_shared<QVAppConfig>();
        // Called once make_shared has returned, not from a constructor, because config() needs a
        // weak pointer to the object and none exists before a shared_ptr owns it.
        made->config();
        return made;
    }();
    return instance;
}

// Affects only loads that start afterwards. The first shared() starts one, so a provider meant for
// that load has to be set earlier; an empty provider brings back the web resource lookup.
void QVAppConfig::setResourcePathProvider(ResourcePathProvider provider) {
    std::lock_guard lock(gPathProviderMutex);
    gPathProvider = std::move(provider);
}

size_t QVAppConfig::kvFinishedLoads() const { return finishedLoads_.load(); }

void QVAppConfig::config() {
    const std::optional<std::string> path = resourcePath();
    // Each block of the load holds a copy, so endActivity runs when the last one is released, on
    // the early returns as well as after the decryption.
    auto activity = std::make_shared<LoadActivity>();
    std::weak_ptr<QVAppConfig> weak = self_as<QVAppConfig>();
    dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0), [weak, path, activity] {
        auto self = weak.lock();
        if (!self) return;
        nlohmann::json root;
        if (path) {
            // A file that cannot be opened reads as an empty text, and without a path root stays
            // null.
            std::ifstream in(*path, std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            root = KVJSONParse(text);
        }
        const nlohmann::json config =
            root.is_object() && root.contains("config") ? root["config"] : nlohmann::json();
        const auto key = config.is_object() ? stringMember(config, "key") : std::nullopt;
        if (!config.is_object() || config.empty() || !key || key->empty()) {
            // Nothing usable to decrypt: the map stays as it is.
            dispatch_async(dispatch_get_main_queue(), [weak, activity] {
                // An unusable resource counts as a finished load too, so kvFinishedLoads() also
                // moves on when there was nothing to decrypt.
                if (auto s = weak.lock()) ++s->finishedLoads_;
            });
            return;
        }
        // A missing part becomes JSON null, which finishLoad skips; a part that is present but not
        // a text makes the load fail there.
        const nlohmann::json common = config.value("common", nlohmann::json());
        const nlohmann::json ios = config.value("ios", nlohmann::json());
        QVRSA::shared()->decryptString(*key, [weak, common, ios, activity](const std::optional<std::string>& plainKey) {
            if (auto s = weak.lock()) s->finishLoad(plainKey, common, ios);
        });
    });
}

void QVAppConfig::finishLoad(const std::optional<std::string>& plainKey, const nlohmann::json& common,
                             const nlohmann::json& ios) {
    // The destructor counts the load on every return. It runs after the map has been stored, so
    // whoever sees the new count also finds the new map.
    struct Counted {
        std::atomic<size_t>& loads;
        ~Counted() { ++loads; }
    } counted{finishedLoads_};
    if (!plainKey) return failLoad("the key does not decrypt");
    // The settings are read at this point, not when the load starts, so a change applied while the
    // file is being read still takes effect.
    const QVSecret tail = QVAppConfigSettings::sharedInstance().keyTail();
    const QVSecret iv = QVAppConfigSettings::sharedInstance().iv();
    // The order matters: the decrypted key comes first and the tail from the settings is appended
    // to it.
    QVSecret aesKey(*plainKey + tail.str());
    // Filled locally and published only after both parts have passed. If "common" decrypts but
    // "specific" does not, the first is discarded too, and readers never see half a configuration.
    nlohmann::json map = nlohmann::json::object();
    // The resource's "ios" part is stored under the name "specific", which is where
    // theSpecificData() looks for it.
    for (const auto& [group, part] : {std::pair<const char*, const nlohmann::json*>{"common", &common},
                                      std::pair<const char*, const nlohmann::json*>{"specific", &ios}}) {
        if (part->is_null()) continue;  // a part the resource does not carry
        if (!part->is_string()) return failLoad(std::string("part \"") + group + "\" is not a text");
        const auto plain = QVAESDecryptString(part->get<std::string>(), aesKey.str(), iv.str());
        if (!plain) return failLoad(std::string("part \"") + group + "\" does not decrypt");
        auto value = getJsonObjectFromJsonString(*plain);
        if (!value) return failLoad(std::string("part \"") + group + "\" is not JSON");
        map[group] = std::move(*value);
    }
    setTheDecryptedMap(std::move(map));
    JQLogInfo("QVAppConfig process qvappconfig success");
}

// The reasons passed in name only the failed step and part, never the key or the decrypted text,
// since they go to the log and to Bugly.
void QVAppConfig::failLoad(const std::string& why) {
    // Once per load, whatever failed first; the built-in defaults stay.
    JQLogError("QVAppConfig process qvappconfig failed: %s", why.c_str());
    Bugly::reportError(NSError::errorWithDomain("QVAppConfig qvappconfig: " + why, -1));
}

std::optional<nlohmann::json> QVAppConfig::theDecryptedMap() const {
    // The copy is made while the lock is held, so callers can read the result freely while another
    // load replaces the map. Each lookup therefore copies the whole map.
    std::unique_lock lock(lock_);
    return theInnerDecryptedMap_;
}

void QVAppConfig::setTheDecryptedMap(std::optional<nlohmann::json> map) {
    std::unique_lock lock(lock_);
    theInnerDecryptedMap_ = std::move(map);
}

// With {"common": {"a": 0}} stored, "common" and "a" give 0, while "common" and "b" give the
// default. A stored null counts as missing, but 0, false and "" are returned as they are. The
// value's type is not compared with the default's, so callers have to check it.
nlohmann::json QVAppConfig::getCommonByGroupNameKeyDefaultValue(const std::optional<std::string>& group,
                                                                const std::optional<std::string>& key,
                                                                const nlohmann::json& defaultValue) const {
    if (!group || !key) return defaultValue;
    const auto map = theDecryptedMap();
    if (!map || !map->is_object()) return defaultValue;
    auto groupIt = map->find(*group);
    if (groupIt == map->end()) return defaultValue;
    if (!groupIt->is_object()) {
        JQLogDebug("QVAppConfig getConfigByGroupName exception: group %s is not a dictionary", group->c_str());
        return defaultValue;
    }
    auto value = groupIt->find(*key);
    if (value == groupIt->end() || value->is_null()) return defaultValue;
    return *value;
}

// Gives nothing until a map with an "ios" part has been stored; the value can be of any JSON type.
std::optional<nlohmann::json> QVAppConfig::theSpecificData() const {
    const auto map = theDecryptedMap();
    if (!map || !map->is_object()) return std::nullopt;
    auto it = map->find("specific");
    if (it == map->end()) return std::nullopt;
    return *it;
}

std::optional<nlohmann::json> QVAppConfig::getJsonObjectFromJsonString(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    nlohmann::json value = KVJSONParse(*text);
    // The parser marks bad text with a discarded value, which is turned into nullopt here so that
    // finishLoad can tell it from real data.
    if (value.is_discarded()) return std::nullopt;
    return value;
}
