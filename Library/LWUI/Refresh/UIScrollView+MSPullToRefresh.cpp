#include "LWUI/Refresh/UIScrollView+MSPullToRefresh.h"

#include <map>
#include <string>

#include "LWUI/Log/LWUIAdditionalLogger.h"
#include "LWUI/Refresh/LWRefreshView.h"

namespace {

// The table the scroll view carries: names to engines, the engines held
// weakly so that the scroll view never keeps one alive.
struct MSPullToRefreshControllerTable {
    std::map<std::string, std::weak_ptr<MSPullToRefreshController>> entries;
};

const char kControllerTableKey = 0;
constexpr const char* kControllerName = "MsPullToRefreshController";

std::shared_ptr<MSPullToRefreshControllerTable> tableOf(const UIScrollView& scrollView) {
    const std::any value = scrollView.associatedObject(&kControllerTableKey);
    if (const auto* table = std::any_cast<std::shared_ptr<MSPullToRefreshControllerTable>>(&value)) return *table;
    return nullptr;
}

}  // namespace

void lw_setMSPullToRefreshController(UIScrollView& scrollView,
                                     const std::shared_ptr<MSPullToRefreshController>& controller) {
    // The first engine stays while it lives; a table whose engine has gone
    // takes the new one, so later refresh views share again.
    if (lw_getMSPullToRefreshController(scrollView)) return;
    auto table = std::make_shared<MSPullToRefreshControllerTable>();
    table->entries[kControllerName] = controller;
    scrollView.setAssociatedObject(&kControllerTableKey, table, objc::AssociationPolicy::RetainNonatomic);
}

std::shared_ptr<MSPullToRefreshController> lw_getMSPullToRefreshController(const UIScrollView& scrollView) {
    auto table = tableOf(scrollView);
    if (!table) return nullptr;
    auto it = table->entries.find(kControllerName);
    return it == table->entries.end() ? nullptr : it->second.lock();
}

void lw_setOriginalContentInset(UIScrollView& scrollView, UIEdgeInsets insets) {
    auto controller = lw_getMSPullToRefreshController(scrollView);
    if (!controller) {
        LWUIAdditionalLogger::logWithLevel(5, "MSPullToRefreshController/UIScrollView+MSPullToRefresh", __LINE__,
                                           "LWUI", "MSPullToRefreshController does not exists.");
        return;
    }
    for (long d = 0; d < 4; ++d) {
        if (auto view = std::dynamic_pointer_cast<LWRefreshView>(controller->delegateWithDirection(d)))
            view->setOriginalContentInset(insets);
    }
}
