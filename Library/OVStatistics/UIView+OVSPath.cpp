/*
 * Turns a view's place in the view tree into text and gathers the statistics nodes attached along
 * the way. The path functions climb superviews until a view's next responder is a controller, then
 * append parts on the way back, so text reads from the screen down. Both halves of a path use the
 * same stopping rule, so class parts and position parts line up. Position text comes from
 * ovs_slibDeep, which counts siblings and hands the count to ovs_analysisName. Nodes live as
 * associated objects on the responders, and ovs_node creates them on demand, so even a lookup can
 * attach an empty node.
 */
#include "OVStatistics/UIView+OVSPath.h"

#include <cstdio>

#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UILabel.h"
#include "Runtime/MessageSend.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationBar.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UISegmentedControl.h"
#include "UIKit/UIStepper.h"
#include "UIKit/UISwitch.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"

namespace {

// Only the address of this variable matters: it is the key of the associated node, so its value is
// never read.
char ovsNodeKey;

// Gives the controller when it is the view's direct next responder, else null. The climbing
// functions below take this as the sign that they have reached the top view of a screen.
std::shared_ptr<UIViewController> pathScreenOf(const UIView& view) {
    return std::dynamic_pointer_cast<UIViewController>(view.nextResponder());
}

template <class Container>
std::shared_ptr<Container> pathNearest(const UIView& view) {
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        if (auto found = std::dynamic_pointer_cast<Container>(parent)) return found;
    }
    return nullptr;
}

}  // namespace

std::string OVSNodeModel::description() const {
    return "事件名称:" + pageName + "_" + moduleName + " topage:" + (topage ? "YES" : "NO") +
           " 实时解析:" + (realtime ? "是" : "不是") + " abt:" + abtest_dis + "\n参数:" + parameters.dump();
}

// The stored value is a shared pointer, so the copy taken from the slot still leads to the one
// node. The returned reference stays good while the responder keeps that association.
OVSNodeModel& ovs_node(UIResponder& responder) {
    std::any stored = responder.associatedObject(&ovsNodeKey);
    if (auto* node = std::any_cast<std::shared_ptr<OVSNodeModel>>(&stored)) return **node;
    auto node = std::make_shared<OVSNodeModel>();
    responder.setAssociatedObject(&ovsNodeKey, node);
    return *node;
}

int ovs_depth(const UIView& view) {
    auto parent = view.superview();
    return parent ? ovs_depth(*parent) + 1 : 0;
}

// For a button inside the top view of a screen of class Home, the climb stops at the top view and
// gives "Home_UIView_UIButton". A view without a superview ends the climb with its class name
// alone, even if a controller is its next responder.
std::string ovs_superLeaf(const UIView& view) {
    auto parent = view.superview();
    if (!parent) return view.className();
    if (auto screen = pathScreenOf(view)) return screen->className() + "_" + view.className();
    return ovs_superLeaf(*parent) + "_" + view.className();
}

std::string ovs_superDeep(const UIView& view) {
    auto parent = view.superview();
    if (!parent) return ovs_slibDeep(view);
    // The leading "0" stands in the place of the screen's class name in ovs_superLeaf. Without it
    // the two halves of the path would have different numbers of parts.
    if (pathScreenOf(view)) return "0_" + ovs_slibDeep(view);
    return ovs_superDeep(*parent) + "_" + ovs_slibDeep(view);
}

std::string ovs_superHierarchy(const UIView& view) { return ovs_superLeaf(view) + "&" + ovs_superDeep(view); }

std::string ovs_slibDeep(const UIView& view) {
    auto parent = view.superview();
    if (!parent) return "0";
    long count = 0;
    // Only earlier siblings of exactly the same class name count, so among a label and two buttons
    // the second button gets 1. Adding views of another class does not shift the number.
    for (const auto& sibling : parent->subviews()) {
        if (sibling.get() == &view) break;
        if (sibling->className() == view.className()) ++count;
    }
    return ovs_analysisName(view, count);
}

namespace {

// "section:index" of the cell in the nearest list; row and item are the
// same index of the path.
template <class List, class Cell>
std::string pathCellText(const UIView& view) {
    auto list = pathNearest<List>(view);
    auto* cell = dynamic_cast<const Cell*>(&view);
    // Without a list, a cell or an index path, both numbers fall back to 0, so the text keeps its
    // "section:index" form.
    auto path = list && cell ? list->indexPathForCell(cell) : std::nullopt;
    return std::to_string(path ? path->section() : 0L) + ":" + std::to_string(path ? path->item() : 0L);
}

}  // namespace

std::string ovs_tableViewCell(const UIView& view) { return pathCellText<UITableView, UITableViewCell>(view); }

std::string ovs_collectionViewCell(const UIView& view) {
    return pathCellText<UICollectionView, UICollectionViewCell>(view);
}

namespace {

// The carousel's own implementation of a message, when the view is the
// carousel (a carousel that answers with another signature is treated as
// answering nothing rather than raising mid-touch).
objc::IMP carouselMessage(const UIView& view, const char* message) {
    const objc::Class* carousel = objc::lookUpClass(kOVSCarouselClassName);
    if (!carousel || !view.isKindOfClass(carousel)) return {};
    // The lookup starts at the view's own class, so an override in a carousel subclass is the one
    // found.
    return view.isa()->instanceMethod(message);
}

}  // namespace

std::optional<long> ovs_carouselCurrentItemIndex(const UIView& view) {
    // The implementation is kept in a local because the pointer from target points into it and
    // must not outlive it.
    const objc::IMP imp = carouselMessage(view, kOVSCarouselCurrentItemIndex);
    const auto* message = imp.target<OVSCarouselCurrentItemIndexSig>();
    if (!message) return std::nullopt;
    return (*message)(const_cast<UIView*>(&view));
}

std::shared_ptr<UIView> ovs_carouselCurrentItemView(const UIView& view) {
    const objc::IMP imp = carouselMessage(view, kOVSCarouselCurrentItemView);
    const auto* message = imp.target<OVSCarouselCurrentItemViewSig>();
    return message ? (*message)(const_cast<UIView*>(&view)) : nullptr;
}

// The order of the tests decides the text. Cells come first and ignore the count, and whatever
// sits directly in a navigation bar is "0" before its control type is looked at. Controls then add
// their state: the third button titled Buy gives "2(Buy)", a switch that is on gives "0(ON)".
std::string ovs_analysisName(const UIView& view, long count) {
    if (dynamic_cast<const UITableViewCell*>(&view)) return ovs_tableViewCell(view);
    if (dynamic_cast<const UICollectionViewCell*>(&view)) return ovs_collectionViewCell(view);
    if (std::dynamic_pointer_cast<UINavigationBar>(view.superview())) return "0";
    const std::string position = std::to_string(count);
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        const auto& label = button->titleLabel();
        return position + "(" + (label ? label->text() : std::string()) + ")";
    }
    if (auto* segmented = dynamic_cast<const UISegmentedControl*>(&view)) {
        return position + "(" + std::to_string(segmented->selectedSegmentIndex()) + ")";
    }
    if (auto* toggle = dynamic_cast<const UISwitch*>(&view)) return position + "(" + (toggle->isOn() ? "ON" : "OFF") + ")";
    if (auto* stepper = dynamic_cast<const UIStepper*>(&view)) {
        // The largest double printed with "%f" needs 309 digits, a sign, a point, six decimals and
        // the terminator, 318 characters in all, so 400 holds any value.
        char value[400];
        std::snprintf(value, sizeof value, "%f", stepper->value());
        return position + "(" + value + ")";
    }
    // A page of the banner carousel is known by the page it shows, not by
    // its place among the carousel's reused page views.
    if (auto parent = view.superview()) {
        // The carousel is looked for two levels up, so only a grandchild of the carousel takes the
        // item index as its position.
        if (auto grand = parent->superview()) {
            if (auto index = ovs_carouselCurrentItemIndex(*grand)) return std::to_string(*index);
        }
    }
    return position;
}

// ------------------------------------------------------------ cells

std::shared_ptr<UITableView> ovs_tableView(const UITableViewCell& cell) { return pathNearest<UITableView>(cell); }

std::shared_ptr<UICollectionView> ovs_collectionView(const UICollectionViewCell& cell) {
    return pathNearest<UICollectionView>(cell);
}

namespace {

bool pathInScreen(const UIView& cell, const UIView* container) {
    if (!container) return false;
    // The null target view asks for window coordinates, which are then compared with the screen's
    // height. Both comparisons are strict: on a screen 800 high, a cell from 790 to 850 counts as
    // visible, while one starting at 800 does not. Horizontal position plays no part.
    const CGRect inWindow = container->convertRectToView(cell.frame(), nullptr);
    return CGRectGetMaxY(inWindow) > 0 && CGRectGetMinY(inWindow) < UIScreen::mainScreen()->bounds().size.height;
}

}  // namespace

// The temporary shared pointer lives until the whole expression ends, so the raw pointer stays
// usable during the call.
bool ovs_inScreen(const UITableViewCell& cell) { return pathInScreen(cell, ovs_tableView(cell).get()); }

bool ovs_inScreen(const UICollectionViewCell& cell) { return pathInScreen(cell, ovs_collectionView(cell).get()); }

std::shared_ptr<UIView> ovs_superviewOfClassType(const UIView& view, const objc::Class* cls) {
    if (!cls) return nullptr;
    for (auto parent = view.superview(); parent; parent = parent->superview()) {
        if (parent->isKindOfClass(cls)) return parent;
    }
    return nullptr;
}

namespace {

// Climbs first and applies the view's own facts afterwards, so values nearer the view overwrite
// those from above. The page name is taken from the screen's node only; one set on a view's node
// is not used here.
void pathAppendNode(OVSNodeModel& node, UIView& view) {
    if (auto parent = view.superview()) {
        if (auto screen = pathScreenOf(view)) {
            const OVSNodeModel& screenNode = ovs_node(*screen);
            if (!screenNode.pageName.empty()) node.pageName = screenNode.pageName;
            if (screenNode.parameters.is_object() && !screenNode.parameters.empty()) {
                node.parameters.update(screenNode.parameters);
            }
        } else {
            pathAppendNode(node, *parent);
        }
    }
    const OVSNodeModel& own = ovs_node(view);
    // The topage flag travels with the module name: a node that sets topage but has no module name
    // changes neither.
    if (!own.moduleName.empty()) {
        node.moduleName = own.moduleName;
        node.topage = own.topage;
    }
    // Parameters are replaced as a whole, not merged. With {"a":1} on the screen and {"b":2} on
    // the view, the result is {"b":2}.
    if (own.parameters.is_object() && !own.parameters.empty()) node.parameters = own.parameters;
}

}  // namespace

OVSNodeModel ovs_superNode(UIView& view) {
    OVSNodeModel node;
    pathAppendNode(node, view);
    return node;
}

std::vector<OVSNodeModel> ovs_superNodeHierarchy(UIView& view) {
    std::vector<OVSNodeModel> nodes;
    for (UIView* level = &view; level;) {
        // Works on a copy, so the xpath written next does not end up in the node stored on the
        // view.
        OVSNodeModel node = ovs_node(*level);
        node.xpath = level->className() + "." + ovs_slibDeep(*level);
        nodes.push_back(std::move(node));
        if (auto screen = pathScreenOf(*level)) {
            OVSNodeModel screenNode = ovs_node(*screen);
            screenNode.xpath = screen->className() + ".0";
            // The screen goes in after its top view because the list is built from the bottom up
            // and reversed on return. If no controller is met, the result begins with the topmost
            // view instead.
            nodes.push_back(std::move(screenNode));
            break;
        }
        level = level->superview().get();
    }
    return {nodes.rbegin(), nodes.rend()};
}
