// Controller transitions: the context a transition runs in and the
// animator and interaction-controller protocols. The percent-driven
// interactive transition, the transition coordinator and the containers'
// context have headers of their own.
#pragma once

#include "UIKit/UIModalPresentationStyle.h"
#include "UIKit/UIViewControllerAnimatedTransitioning.h"
#include "UIKit/UIViewControllerContextTransitioning.h"
#include "UIKit/UIViewControllerInteractiveTransitioning.h"
