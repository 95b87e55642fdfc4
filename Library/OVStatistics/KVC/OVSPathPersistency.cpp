/*
 * Loads a JSON configuration file into a model and answers whether an event, web address or view
 * path is listed in it. Setting a path queues loadConfigSync, which parses the file and puts a
 * whole new model in place under mutex_. The queries first copy the shared model pointer and then
 * read it without the lock, so a reload meanwhile cannot free the lists they walk. Lookups by
 * event, address or view path also need the running app version to be listed; the plain switches
 * do not look at it. Fields of a wrong type read as empty, zero or false instead of failing the
 * load.
 */
#include "OVStatistics/KVC/OVSPathPersistency.h"

#include <algorithm>

#include "Dispatch/Dispatch.h"
#include "Foundation/KVJSONReading.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/Util/NSString+OVS.h"

namespace {

// Elements that are not strings are dropped one by one, so ["a", 3, "b"] gives a and b. A missing
// key and a value that is not an array both give an empty list.
std::vector<std::string> hotfixStrings(const nlohmann::json& object, const char* key) {
    std::vector<std::string> out;
    auto it = object.find(key);
    if (it == object.end() || !it->is_array()) return out;
    for (const auto& value : *it) {
        if (value.is_string()) out.push_back(value.get<std::string>());
    }
    return out;
}

// A missing key and a value of another type both give "", so callers cannot tell the two apart
// from an empty string in the file.
std::string hotfixText(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

long long hotfixInteger(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) return 0;
    // Tested apart from numbers because the JSON library does not count a boolean as one; this
    // lets the file write a flag as true or as 1.
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return KVJSONInteger<long long>(*it).value_or(0);
    return 0;
}

bool hotfixContains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

OVSHotfixConfigParamModel OVSHotfixConfigParamModel::fromJSON(const nlohmann::json& value) {
    return {hotfixText(value, "key"), hotfixText(value, "dataPath")};
}

OVSSpecialShowModel OVSSpecialShowModel::fromJSON(const nlohmann::json& value) {
    return {hotfixText(value, "eventName"), hotfixText(value, "relevatUrl")};
}

OVSDegradeEventsModel OVSDegradeEventsModel::fromJSON(const nlohmann::json& value) {
    OVSDegradeEventsModel model;
    // Any nonzero integer turns the switch on: true, 1 and -1 do, while the string "1" reads as 0
    // and leaves it off.
    model.uploadDegrade = hotfixInteger(value, "uploadDegrade") != 0;
    model.jpmListDegrade = hotfixInteger(value, "jpmListDegrade") != 0;
    return model;
}

std::string OVSResponseContentModel::description() const {
    // A null query is written as "", so the text holds all three keys with no null among them.
    return obj2UTF8JsonString(
        {{"key", key}, {"query", query.is_null() ? nlohmann::json("") : query}, {"responseStr", responseStr}});
}

OVSHotfixConfigRejectItemModel OVSHotfixConfigRejectItemModel::fromJSON(const nlohmann::json& value) {
    OVSHotfixConfigRejectItemModel item;
    item.viewPath = hotfixText(value, "viewPath");
    // Compiled from the viewPath just read, so that field must be filled first. Copies of the item
    // share this one pattern, and matchesViewPath prefers it to the text: code that changes
    // viewPath later must replace the pattern too.
    item.viewPathPattern = std::make_shared<const OVSXPathPattern>(item.viewPath);
    item.eventName = hotfixText(value, "eventName");
    item.pageName = hotfixText(value, "pageName");
    item.locpage = hotfixText(value, "locpage");
    item.toPage = hotfixInteger(value, "toPage") != 0;
    item.ignoreFrompage = hotfixInteger(value, "ignoreFrompage") != 0;
    item.realtime = hotfixInteger(value, "realtime") != 0;
    item.parametersType = static_cast<long>(hotfixInteger(value, "parametersType"));
    if (auto params = value.find("params"); params != value.end() && params->is_array()) {
        for (const auto& param : *params) {
            if (param.is_object()) item.params.push_back(OVSHotfixConfigParamModel::fromJSON(param));
        }
    }
    return item;
}

OVSEventPropertyPtr OVSHotfixConfigRejectItemModel::converToEventProperty() const {
    auto property = std::make_shared<OVSEventProperty>();
    property->event_name = eventName;
    property->page_name = pageName;
    property->locpage = locpage;
    property->fromview = viewPath;
    property->recordtopage = toPage;
    property->ignorefrompage = ignoreFrompage;
    // Negative values are raised to 0 before the cast, since -1 would otherwise turn into the
    // largest unsigned long; 2 stays 2.
    property->parameterstype = static_cast<unsigned long>(std::max(0L, parametersType));
    // Set to an array up front so that an item without parameters gives [] and not null. Each pair
    // pushed below starts with a string, which makes the JSON library build an object from the
    // braces.
    property->params = nlohmann::json::array();
    for (const auto& param : params) property->params.push_back({{"key", param.key}, {"dataPath", param.dataPath}});
    return property;
}

bool OVSHotfixConfigRejectItemModel::matchesViewPath(const std::string& path) const {
    return viewPathPattern ? viewPathPattern->matches(path) : ovs_matchedWithXpathPattern(path, viewPath);
}

std::shared_ptr<OVSHotfixConfigModel> OVSHotfixConfigModel::fromJSON(const nlohmann::json& value) {
    // Null comes back just for a value that is not an object, a failed parse included. An empty
    // object still gives a model, with empty lists and both degrade switches off.
    if (!value.is_object()) return nullptr;
    auto model = std::make_shared<OVSHotfixConfigModel>();
    model->appVersion = hotfixStrings(value, "appVersion");
    model->modifyEvents = hotfixStrings(value, "modifyEvents");
    model->modifyRelevatUrls = hotfixStrings(value, "modifyRelevatUrls");
    if (auto it = value.find("specialShows"); it != value.end() && it->is_array()) {
        for (const auto& show : *it) {
            if (show.is_object()) model->specialShows.push_back(OVSSpecialShowModel::fromJSON(show));
        }
    }
    if (auto it = value.find("rejectList"); it != value.end() && it->is_array()) {
        for (const auto& entry : *it) {
            if (entry.is_object()) model->rejectList.push_back(OVSHotfixConfigRejectItemModel::fromJSON(entry));
        }
    }
    if (auto it = value.find("degradeEvents"); it != value.end() && it->is_object())
        model->degradeEvents = OVSDegradeEventsModel::fromJSON(*it);
    return model;
}

OVSPathPersistency& OVSPathPersistency::sharedInstance() {
    // Never deleted, so a load still waiting on the global queue can use it while the process
    // exits.
    static OVSPathPersistency* const instance = new OVSPathPersistency();
    return *instance;
}

void OVSPathPersistency::setHotfixConfigPath(const std::string& path) {
    {
        // The inner block releases the lock before the load is queued, because loadConfigSync
        // takes the same non-recursive mutex to read the path.
        std::lock_guard lock(mutex_);
        path_ = path;
    }
    // An empty path is stored but loads nothing, and the model already in place stays. The queued
    // block reads the path when it runs, so after setting A and then B quickly both loads may read
    // B.
    if (!path.empty()) {
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_HIGH), [] { sharedInstance().loadConfigSync(); });
    }
}

std::string OVSPathPersistency::hotfixConfigPath() const {
    std::lock_guard lock(mutex_);
    return path_;
}

// Works on a copy of the path and holds no lock while reading and parsing, so queries are not held
// up by the file. Each early return leaves the previous model in force.
void OVSPathPersistency::loadConfigSync() {
    const std::string path = hotfixConfigPath();
    auto data = NSFileManager::defaultManager()->contentsAtPath(path);
    if (!data) {
        OVSLog(5, "[OVStatistics] Load hotfix config data error.");
        return;
    }
    const nlohmann::json parsed = KVJSONParse(*data);
    auto model = OVSHotfixConfigModel::fromJSON(parsed);
    // The second test catches an object with no members: fromJSON accepts {}, but here it counts
    // as a failed load, so such a file does not clear a configuration loaded earlier.
    if (!model || parsed.empty()) {
        OVSLog(5, "[OVStatistics] Deserialize hotfix cofig error %s, jsonDict is: %s.",
               parsed.is_discarded() ? "not JSON" : "not an object", parsed.is_discarded() ? "(null)" : parsed.dump().c_str());
        return;
    }
    OVSLog(2, "[OVStatistics] Hotfix items: %s", parsed.dump().c_str());
    setHotfixConfigModel(model);
}

std::shared_ptr<const OVSHotfixConfigModel> OVSPathPersistency::hotfixConfigModel() const {
    std::lock_guard lock(mutex_);
    return model_;
}

void OVSPathPersistency::setHotfixConfigModel(std::shared_ptr<const OVSHotfixConfigModel> model) {
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

bool OVSPathPersistency::availableForCurrentAppVersion() const {
    auto model = hotfixConfigModel();
    if (!model) return false;
    const nlohmann::json version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    // The match is on the exact text: a listed "5.1" does not cover "5.1.0". An empty appVersion
    // list therefore turns the lookups off for every version.
    return version.is_string() && hotfixContains(model->appVersion, version.get<std::string>());
}

bool OVSPathPersistency::shouldCacheResponseOfInterface(const std::string& address) const {
    auto model = hotfixConfigModel();
    return availableForCurrentAppVersion() && !address.empty() && hotfixContains(model->modifyRelevatUrls, address);
}

std::optional<OVSSpecialShowModel> OVSPathPersistency::shouldSpecialShowOfInterface(const std::string& address) const {
    auto model = hotfixConfigModel();
    if (!availableForCurrentAppVersion() || address.empty()) return std::nullopt;
    // The first entry with the same address wins, and it is returned as a copy that does not
    // depend on the model staying loaded.
    for (const auto& show : model->specialShows) {
        if (show.relevatUrl == address) return show;
    }
    return std::nullopt;
}

bool OVSPathPersistency::shouldHotfixEvent(const std::string& name) const {
    auto model = hotfixConfigModel();
    return availableForCurrentAppVersion() && !name.empty() && hotfixContains(model->modifyEvents, name);
}

std::optional<OVSHotfixConfigRejectItemModel> OVSPathPersistency::shouldHotfixMissingEventWithXPath(
    const std::string& path) const {
    auto model = hotfixConfigModel();
    if (!availableForCurrentAppVersion() || path.empty()) return std::nullopt;
    // Patterns may overlap, so file order decides: a narrow pattern has to stand before a wider
    // one that also matches the view.
    for (const auto& item : model->rejectList) {
        if (item.matchesViewPath(path)) return item;
    }
    return std::nullopt;
}

// True as soon as the loaded model has one reject item, whatever the app version;
// shouldHotfixMissingEventWithXPath makes the version check later, for the single view.
bool OVSPathPersistency::globalHackSwitch() const {
    auto model = hotfixConfigModel();
    return model && !model->rejectList.empty();
}

bool OVSPathPersistency::globalHotFixSwitch() const {
    auto model = hotfixConfigModel();
    return model && !model->modifyEvents.empty();
}

bool OVSPathPersistency::jpmListDegrade() const {
    auto model = hotfixConfigModel();
    return model && model->degradeEvents.jpmListDegrade;
}
