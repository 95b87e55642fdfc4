// Per-event defaults shipped beside the executable (the main bundle's
// property list "OVSEventProperties.plist", an array of dicts): action, page name, locpage,
// whether a click waits for the page it leads to, whether the event carries no
// previous page, and whether the user type joins its parameters.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct OVSEventProperty {
    bool recordtopage = false;
    bool ignorefrompage = false;
    std::optional<std::string> event_name;
    std::optional<std::string> event_action;
    std::optional<std::string> page_name;
    std::optional<std::string> locpage;
    std::optional<std::string> fromview;
    unsigned long parameterstype = 0;
    nlohmann::json params;  // null, or an array
};
using OVSEventPropertyPtr = std::shared_ptr<OVSEventProperty>;

class OVSEventPropertyPersistency {
public:
    static OVSEventPropertyPersistency& sharedInstance();

    // The table, loaded on first use from the main bundle.
    const std::map<std::string, OVSEventPropertyPtr>& eventDic();
    OVSEventPropertyPtr eventPropertyByName(const std::string& name);

    // Builds a table from the list's parsed content (an array of dicts).
    static std::map<std::string, OVSEventPropertyPtr> tableFromList(const nlohmann::json& list);
    // Replaces the table (tests, or a host that ships its list elsewhere).
    void setEventDic(std::map<std::string, OVSEventPropertyPtr> table);

private:
    std::mutex mutex_;
    bool loaded_ = false;
    std::map<std::string, OVSEventPropertyPtr> eventDic_;
};
