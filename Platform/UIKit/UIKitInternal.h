// Internal plumbing shared by the UIKit stand-in's sources.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "UIView.h"

class UIWindow;

namespace kv::uikit {

// While a capture is installed, UIView animations keep their completions in
// it instead of scheduling them (the percent-driven transition holds them).
struct AnimationCapture {
    std::vector<std::function<void(bool)>> completions;
    double longest = 0;
};
void pushAnimationCapture(AnimationCapture* capture);
void popAnimationCapture();

// Schedules a callback on the main run loop after `seconds` of KVClock,
// counted as a pending animation until it runs.
void afterAnimation(double seconds, std::function<void()> block);

// Solves the constraints of view's subviews (KVLayout.cpp).
void solveConstraintsOfSubviews(UIView& view);
// True when any subview of view carries constraints.
bool hasConstrainedSubviews(const UIView& view);

// Touch dispatch of a window (KVTouchDispatch.cpp).
void dispatchTouchEvent(UIWindow& window, const std::shared_ptr<UIEvent>& event);
// Forgets recognisers of a finished sequence (tests start clean).
void resetTouchDispatch();

// The keyboard (UITextField.cpp): shown while a text input is first
// responder; posts the platform's keyboard notifications.
void keyboardInputDidBecomeFirstResponder();
void keyboardInputDidResignFirstResponder();
bool keyboardIsVisible();
// A text input taking over from another: the keyboard stays up.
void setTextInputSwitching(bool switching);
// endEditing(force): text inputs resign without asking their delegates.
void setForcingResign(bool forcing);
bool isForcingResign();
CGRect keyboardFrame();
void resetKeyboard();

// The subpaths of a path as polylines (curves flattened, closes included).
std::vector<std::vector<CGPoint>> flattenSubpaths(const CGPath& path);

}  // namespace kv::uikit
