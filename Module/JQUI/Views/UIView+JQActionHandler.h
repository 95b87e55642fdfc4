// One tap callback and one long-press callback per view. The recognisers
// and callbacks are kept on the view under "kActionHandlerTapGestureKey",
// "kActionHandlerTapBlockKey", "kActionHandlerLongPressGestureKey" and
// "kActionHandlerLongPressBlockKey".
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIView.h"

using JQGestureActionBlock = std::function<void(UIGestureRecognizer& recognizer)>;

// -[UIView addTapActionWithBlock:]: the first call adds a tap recogniser;
// every call replaces the callback, run when a tap has ended.
void addTapActionWithBlock(const std::shared_ptr<UIView>& view, JQGestureActionBlock block);
// -[UIView addLongPressActionWithBlock:]: the same with a long-press
// recogniser; the callback runs once per press, when it begins.
void addLongPressActionWithBlock(const std::shared_ptr<UIView>& view, JQGestureActionBlock block);
