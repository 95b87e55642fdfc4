// Keeps the pull-to-refresh engine of a scroll view on the scroll view
// itself (weakly), so that every refresh view of one scroll view shares it.
#pragma once

#include <memory>

#include "LWUI/Refresh/MSPullToRefreshController.h"
#include "UIKit/UIScrollView.h"

// Stores the engine unless the scroll view already has one (the first
// stays).
void lw_setMSPullToRefreshController(UIScrollView& scrollView,
                                     const std::shared_ptr<MSPullToRefreshController>& controller);
// The stored engine, or nullptr when none was stored or it has gone away.
std::shared_ptr<MSPullToRefreshController> lw_getMSPullToRefreshController(const UIScrollView& scrollView);
// Hands the scroll view's base content inset to the refresh views of all
// four edges. A screen calls it once after making its load-more view;
// without an engine it only logs.
void lw_setOriginalContentInset(UIScrollView& scrollView, UIEdgeInsets insets);
