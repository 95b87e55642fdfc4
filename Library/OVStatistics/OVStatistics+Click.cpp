// Automatic click tracking's recorder operations: a tapped view becomes an
// event when the hot-fix configuration names its view path, or when the page
// and module names on its node tree make a universal click.
#include "OVStatistics/Event/OVSTacModel.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVSConfig.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/UIView+OVSPath.h"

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
    values.parameters = nlohmann::json::object();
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
