#include "OVStatistics/Event/OVSEventProperty.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPropertyListSerialization.h"
#include "JQFoundation/JQJSONField.h"
#include "OVStatistics/OVSAdditionalLogger.h"
#include "OVStatistics/Util/NSString+OVS.h"

OVSEventPropertyPersistency& OVSEventPropertyPersistency::sharedInstance() {
    static OVSEventPropertyPersistency* const instance = [] {
        auto* made = new OVSEventPropertyPersistency();
        made->eventDic();
        return made;
    }();
    return *instance;
}

std::map<std::string, OVSEventPropertyPtr> OVSEventPropertyPersistency::tableFromList(const nlohmann::json& list) {
    std::map<std::string, OVSEventPropertyPtr> table;
    if (!list.is_array()) return table;
    for (const auto& element : list) {
        if (!element.is_object()) continue;
        auto name = ovs_stringMember(element, "event_name");
        if (!name) continue;
        auto property = std::make_shared<OVSEventProperty>();
        property->event_name = name;
        property->event_action = ovs_stringMember(element, "event_action");
        property->page_name = ovs_stringMember(element, "page_name");
        property->locpage = ovs_stringMember(element, "locpage");
        property->recordtopage = jqfield::integer(element, "recordtopage") != 0;
        property->ignorefrompage = jqfield::integer(element, "ignorefrompage") != 0;
        property->parameterstype = static_cast<unsigned long>(jqfield::integer(element, "parameterstype"));
        table[*name] = std::move(property);
    }
    return table;
}

const std::map<std::string, OVSEventPropertyPtr>& OVSEventPropertyPersistency::eventDic() {
    std::lock_guard lock(mutex_);
    if (!loaded_) {
        loaded_ = true;
        // Without the list, or with one that does not read, every lookup
        // answers nothing for good.
        if (auto path = NSBundle::mainBundle()->pathForResource("OVSEventProperties", "plist")) {
            if (auto data = NSFileManager::defaultManager()->contentsAtPath(*path)) {
                NSErrorPtr error;
                if (auto list = NSPropertyListSerialization::propertyListWithData(*data, 0, &error))
                    eventDic_ = tableFromList(*list);
                else
                    OVSLog(5, "[OVStatistics] Event properties not read: %s", error->localizedDescription().c_str());
            }
        }
    }
    return eventDic_;
}

OVSEventPropertyPtr OVSEventPropertyPersistency::eventPropertyByName(const std::string& name) {
    if (name.empty()) return nullptr;
    const auto& table = eventDic();
    std::lock_guard lock(mutex_);
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

void OVSEventPropertyPersistency::setEventDic(std::map<std::string, OVSEventPropertyPtr> table) {
    std::lock_guard lock(mutex_);
    loaded_ = true;
    eventDic_ = std::move(table);
}
