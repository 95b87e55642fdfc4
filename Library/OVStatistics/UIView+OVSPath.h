// View paths and view nodes of automatic click tracking: a stable path from a
// view's screen down to the view ("class names & positions"), and the
// statistics facts (page, module, parameters) a view tree carries upward.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class UICollectionView;
class UICollectionViewCell;
class UIResponder;
class UITableView;
class UITableViewCell;
class UIView;

namespace objc {
class Class;
}

// The paged carousel that the banners are built on. Click tracking finds it
// by class name at run time, so that statistics need not link it; the
// carousel answers these two messages through its method table.
inline constexpr const char* kOVSCarouselClassName = "KVCarouselView";
inline constexpr const char* kOVSCarouselCurrentItemIndex = "currentItemIndex";
inline constexpr const char* kOVSCarouselCurrentItemView = "currentItemView";
using OVSCarouselCurrentItemIndexSig = long();
using OVSCarouselCurrentItemViewSig = std::shared_ptr<UIView>();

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

// The nearest ancestor view of that class (or a subclass), or nullptr.
std::shared_ptr<UIView> ovs_superviewOfClassType(const UIView& view, const objc::Class* cls);
int ovs_depth(const UIView& view);
std::string ovs_superLeaf(const UIView& view);
std::string ovs_superDeep(const UIView& view);
// "<superLeaf>&<superDeep>": what the hot-fix patterns match.
std::string ovs_superHierarchy(const UIView& view);
// The view's position text among its same-class siblings.
std::string ovs_slibDeep(const UIView& view);
std::string ovs_analysisName(const UIView& view, long count);
// "section:row" / "section:item" of the view's index path in the nearest
// table / collection view ("0:0" when it has none there).
std::string ovs_tableViewCell(const UIView& view);
std::string ovs_collectionViewCell(const UIView& view);

// The carousel's current item index and item view; nullopt / nullptr when
// the view is not the carousel (or the carousel has no such item).
std::optional<long> ovs_carouselCurrentItemIndex(const UIView& view);
std::shared_ptr<UIView> ovs_carouselCurrentItemView(const UIView& view);

// Cells: their nearest table / collection view, and whether the cell's frame
// in window coordinates reaches into the main screen's height (false when
// the cell is in no table / collection view).
std::shared_ptr<UITableView> ovs_tableView(const UITableViewCell& cell);
std::shared_ptr<UICollectionView> ovs_collectionView(const UICollectionViewCell& cell);
bool ovs_inScreen(const UITableViewCell& cell);
bool ovs_inScreen(const UICollectionViewCell& cell);
// The page name of the screen, the deepest module name and topage, and the
// deepest parameters, collected from the view up.
OVSNodeModel ovs_superNode(UIView& view);
// The nodes from the screen down to the view, each with its xpath: "<screen
// class>.0" for the screen, "<class>.<position text>" for each view.
std::vector<OVSNodeModel> ovs_superNodeHierarchy(UIView& view);
