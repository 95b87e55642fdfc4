// View paths and view nodes of automatic click tracking: a stable path from a
// view's screen down to the view ("class names & positions"), and the
// statistics facts (page, module, parameters) a view tree carries upward.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class UIResponder;
class UIView;

struct OVSNodeModel {
    bool topage = false;
    bool realtime = false;
    std::string pageName;
    std::string moduleName;
    nlohmann::json parameters = nlohmann::json::object();
    std::string abtest_dis;
    std::string xpath;
    std::string nodeXpath;

    std::string description() const;
};

// The node of a view or screen (made empty on first use).
OVSNodeModel& ovs_node(UIResponder& responder);

int ovs_depth(const UIView& view);
std::string ovs_superLeaf(const UIView& view);
std::string ovs_superDeep(const UIView& view);
// "<superLeaf>&<superDeep>": what the hot-fix patterns match.
std::string ovs_superHierarchy(const UIView& view);
// The view's position text among its same-class siblings.
std::string ovs_slibDeep(const UIView& view);
std::string ovs_analysisName(const UIView& view, long count);
// The page name of the screen, the deepest module name and topage, and the
// deepest parameters, collected from the view up.
OVSNodeModel ovs_superNode(UIView& view);
// The nodes from the screen down to the view, each with its xpath: "<screen
// class>.0" for the screen, "<class>.<position text>" for each view.
std::vector<OVSNodeModel> ovs_superNodeHierarchy(UIView& view);
