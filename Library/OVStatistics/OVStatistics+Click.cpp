// Automatic click tracking's recorder operations: a tapped view becomes an
// event when the hot-fix configuration names its view path, or when the page
// and module names on its node tree make a universal click.
#include "OVStatistics/Event/OVSTacModel.h"
#include "OVStatistics/KVC/NSObject+OVSKeyPath.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/UIView+OVSPath.h"
#include "OVStatistics/Util/NSString+OVS.h"

namespace {

// The parameters a reject item asks for, each read from the tapped view by
// its key path (plain values only; a call step in a path reads nil). The
// position "sequen" counts from 1; "extra" and "backend" carry JSON text.
nlohmann::json hotfixParameters(const OVSHotfixConfigRejectItemModel& item, UIView& view) {
    nlohmann::json parameters = nlohmann::json::object();
    const id root = view.weak_from_this().lock();
    for (const auto& param : item.params) {
        if (param.key.empty() || param.dataPath.empty()) continue;
        std::optional<nlohmann::json> value = ovs_valueForKeyPath(root, param.dataPath);
        if (param.key == "sequen") {
            value = nlohmann::json(ovs_integerValue(value ? std::any(*value) : std::any()) + 1);
        } else if ((param.key == "extra" || param.key == "backend") && value && value->is_string()) {
            nlohmann::json parsed = ovs_json2Dic(value->get_ref<const std::string&>());
            value = parsed.is_null() ? std::nullopt : std::optional<nlohmann::json>(std::move(parsed));
        }
        parameters[param.key] = value ? std::move(*value) : nlohmann::json("");
    }
    return parameters;
}

}  // namespace

void OVStatistics::recordView(UIView& view) {
    const std::string path = ovs_superHierarchy(view);
    auto item = OVSPathPersistency::sharedInstance().shouldHotfixMissingEventWithXPath(path);
    if (!item) return;
    OVSRecordValues values;
    values.event_name = item->eventName;
    values.fromview = path;
    values.locpage = item->locpage;
    values.page_name = item->pageName;
    values.realtime = item->realtime;
    values.recordtopagetype = item->toPage ? 1 : 0;
    values.eventProperty = item->converToEventProperty();
    values.parameters = hotfixParameters(*item, view);
    recordEvent(values);
}

void OVStatistics::recordUniversal(UIView& view, const char* action) {
    const OVSNodeModel node = ovs_superNode(view);
    if (!OVSConfig::sharedInstance().isUniversalPage(node.pageName) || node.moduleName.empty()) return;
    OVSRecordValues values;
    values.event_name = std::string(action) + "_" + node.pageName + "_" + node.moduleName;
    values.event_action = action;
    values.page_name = node.pageName;
    values.recordtopagetype = node.topage ? 1 : 0;
    values.parameters = node.parameters;
    recordEvent(values);
}

void OVStatistics::recordCUniversalView(UIView& view) { recordUniversal(view, "td"); }
void OVStatistics::recordSUniversalView(UIView& view) { recordUniversal(view, "tshow"); }

void OVStatistics::recordEventTacModel(const std::string& name, const OVSTacModel* model) {
    if (!model) return;
    OVSRecordValues values;
    values.event_name = name;
    values.page_name = model->pageName;
    values.realtime = model->realTime;
    values.recordtopagetype = model->toPage ? 1 : 0;
    values.eventProperty = model->converToEventProperty();
    values.eventProperty->event_name = name;
    values.parameters = model->params;
    recordEvent(values);
}
