// The hot-fix configuration: a JSON file, named by the host, that can switch
// off chain lists for most events and add click events to views by view-path
// pattern.
//
// It is read as data only. Parameter paths ("dataPath") are never evaluated:
// a path read from a file would choose which methods of the tapped view run,
// so events added by the file carry no parameters. Only what the app uses is
// kept: the degrade flags, the version gate, the reject list's patterns and
// event descriptions, and the path setting that loads the file.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OVStatistics/Event/OVSEventProperty.h"

class OVSXPathPattern;

struct OVSHotfixConfigRejectItemModel {
    std::string viewPath, eventName, pageName, locpage;
    // viewPath compiled once when the file is read; an item built without it
    // compiles its path on each test.
    std::shared_ptr<const OVSXPathPattern> viewPathPattern;
    bool toPage = false, ignoreFrompage = false, realtime = false;
    long parametersType = 0;
    std::vector<std::string> paramKeys;  // parameter names the file asked for (not filled)

    OVSEventPropertyPtr converToEventProperty() const;
    bool matchesViewPath(const std::string& path) const;
};

struct OVSHotfixConfigModel {
    std::vector<std::string> appVersion, modifyEvents, modifyRelevatUrls;
    std::vector<std::pair<std::string, std::string>> specialShows;  // eventName, relevatUrl
    std::vector<OVSHotfixConfigRejectItemModel> rejectList;
    bool uploadDegrade = false;
    bool jpmListDegrade = false;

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
    std::optional<std::pair<std::string, std::string>> shouldSpecialShowOfInterface(const std::string& address) const;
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
