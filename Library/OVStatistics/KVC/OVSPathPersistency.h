// The hot-fix configuration: a JSON file, named by the host, that can switch
// off chain lists for most events and add click events to views by view-path
// pattern.
//
// The parameters of an event added by the file are read from the tapped view
// by their key paths ("dataPath", NSObject+OVSKeyPath.h): keys and indexes
// only. The call step is refused, since a path read from a downloaded file
// would otherwise choose which methods of the app's views run.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSEventProperty.h"

class OVSXPathPattern;

// One parameter a reject item asks to collect: its name and the key path on
// the tapped view.
struct OVSHotfixConfigParamModel {
    std::string key, dataPath;

    static OVSHotfixConfigParamModel fromJSON(const nlohmann::json& value);
};

// A web address whose responses carry a special show event.
struct OVSSpecialShowModel {
    std::string eventName, relevatUrl;

    static OVSSpecialShowModel fromJSON(const nlohmann::json& value);
};

// Switches that reduce the event form.
struct OVSDegradeEventsModel {
    bool uploadDegrade = false;   // no reader
    bool jpmListDegrade = false;  // events other than view events and waiting clicks lose their chain list

    static OVSDegradeEventsModel fromJSON(const nlohmann::json& value);
};

// A response kept for a page (the element type of a page identity's
// "responses"); nothing makes one yet.
struct OVSResponseContentModel {
    std::string responseStr, key;
    nlohmann::json query;  // null for none

    // The JSON text of {"key", "query", "responseStr"}, nil values as "".
    std::string description() const;
};

struct OVSHotfixConfigRejectItemModel {
    std::string viewPath, eventName, pageName, locpage;
    // viewPath compiled once when the file is read; an item built without it
    // compiles its path on each test.
    std::shared_ptr<const OVSXPathPattern> viewPathPattern;
    bool toPage = false, ignoreFrompage = false, realtime = false;
    long parametersType = 0;
    std::vector<OVSHotfixConfigParamModel> params;

    static OVSHotfixConfigRejectItemModel fromJSON(const nlohmann::json& value);
    // The item as per-event defaults (its params as [{"key", "dataPath"}]).
    OVSEventPropertyPtr converToEventProperty() const;
    bool matchesViewPath(const std::string& path) const;
};

// The file's one object. Unknown keys, and elements of the model lists that
// are not objects, are ignored.
struct OVSHotfixConfigModel {
    std::vector<std::string> appVersion, modifyEvents, modifyRelevatUrls;
    std::vector<OVSSpecialShowModel> specialShows;
    std::vector<OVSHotfixConfigRejectItemModel> rejectList;
    OVSDegradeEventsModel degradeEvents;

    static std::shared_ptr<OVSHotfixConfigModel> fromJSON(const nlohmann::json& value);
};

class OVSPathPersistency {
public:
    static OVSPathPersistency& sharedInstance();

    void setHotfixConfigPath(const std::string& path);
    std::string hotfixConfigPath() const;
    // Loads the file at the path now (the path setter loads it on a global queue).
    void loadConfigSync();
    std::shared_ptr<const OVSHotfixConfigModel> hotfixConfigModel() const;
    void setHotfixConfigModel(std::shared_ptr<const OVSHotfixConfigModel> model);

    bool availableForCurrentAppVersion() const;
    bool shouldCacheResponseOfInterface(const std::string& address) const;
    std::optional<OVSSpecialShowModel> shouldSpecialShowOfInterface(const std::string& address) const;
    bool shouldHotfixEvent(const std::string& name) const;
    std::optional<OVSHotfixConfigRejectItemModel> shouldHotfixMissingEventWithXPath(const std::string& path) const;
    bool globalHackSwitch() const;
    bool globalHotFixSwitch() const;
    bool globalSwitch() const { return globalHackSwitch() || globalHotFixSwitch(); }
    // Events other than view events and waiting clicks lose their chain list.
    bool jpmListDegrade() const;

private:
    mutable std::mutex mutex_;
    std::string path_;
    std::shared_ptr<const OVSHotfixConfigModel> model_;
};
