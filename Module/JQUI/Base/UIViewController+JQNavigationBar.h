// Navigation-bar styles of a controller's navigation controller, the bar back
// button and right-hand items, the per-controller bar style (kept on the
// controller), the status bar in step with it, and taps on the bar forwarded
// to the controls at its edges.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "UIKit/UIKit.h"

class JQButton;

// Background styles: 0 clear bar, 1 white bar. Title styles: 0 black title,
// dark arrow and status bar; 1 white title, white arrow, light status bar.
using JQNavigationBarBackgroundStyle = unsigned long;
using JQNavigationBarTitleStyle = unsigned long;

// ---------------------------------------------------------------- current style
void jq_applyBgStyle(UIViewController& vc, JQNavigationBarBackgroundStyle bgStyle, JQNavigationBarTitleStyle titleStyle);
void jq_applyClearBgWhiteTitleStyle(UIViewController& vc);  // (0, 1)
void jq_applyClearBgBlackTitleStyle(UIViewController& vc);  // (0, 0)
void jq_applyWhiteBgBlackTitleStyle(UIViewController& vc);  // (1, 0)
void jq_updateBackBtnStyle(UIViewController& vc);
void jq_updateStatusBarStyle(UIViewController& vc);
void jq_setBackBtnHidden(UIViewController& vc, bool hidden);

// ---------------------------------------------------------------- older fixed styles
void jq_applyDefaultNavigationBarStyle(UIViewController& vc);
void applyWhiteNavigationBarStyle(UIViewController& vc);
std::shared_ptr<UIButton> jq_applyWhiteNavigationBarStyle(UIViewController& vc);
std::shared_ptr<UIButton> jq_applyClearNavigationBarStyle(UIViewController& vc);
std::shared_ptr<UIButton> jq_applyClearBlackNavigationBarWhiteTitleStyle(UIViewController& vc);
std::shared_ptr<UIButton> jq_applyClearNavigationBarStyleBigTitle(UIViewController& vc, const std::string& title);

// ---------------------------------------------------------------- bar items
// The bar back button (37 x 44 in a 52 x 44 container), sending lw_back.
std::shared_ptr<UIButton> jq_addNavigationBarBackButton(UIViewController& vc);
// A text item on the right; with showBadge a 6 pt brand dot by its title.
std::shared_ptr<UIButton> jq_addRightItemWithTitle(UIViewController& vc, const std::string& title);
std::shared_ptr<UIButton> jq_addRightItemWithTitleShowBadge(UIViewController& vc, const std::string& title, bool showBadge);
// n image buttons (31 x 44) on the right, rightmost first.
std::vector<std::shared_ptr<UIButton>> jq_addRightBarButtonItemCount(UIViewController& vc, long count);
std::shared_ptr<UIButton> jq_addRightItemWithNormalImage(UIViewController& vc, std::shared_ptr<UIImage> image);
std::shared_ptr<UIButton> jq_addRightItemWithNormalImageHighlightedImage(UIViewController& vc,
                                                                        std::shared_ptr<UIImage> image,
                                                                        std::shared_ptr<UIImage> highlightedImage);
// Three 44 x 44 buttons in a 124 x 44 container on the bar itself, rightmost first.
std::vector<std::shared_ptr<JQButton>> jq_addRightBarButtonItemForCart(UIViewController& vc);

// ---------------------------------------------------------------- tap forwarding
// Once per controller: a tap recogniser on the bar (target the controller,
// action "tapGestureHandler:").
void addTapGestureIfNecessary(UIViewController& vc);
// Fires the edge control (rightmost, then leftmost) whose bounds hold the tap.
void tapGestureHandler(UIViewController& vc, UIGestureRecognizer& recognizer);
void hitTestControl(UIViewController& vc, const std::shared_ptr<UIView>& view, UIGestureRecognizer& recognizer);

// ---------------------------------------------------------------- other
// Removes exactly this controller (or its container) from its stack, else
// dismisses it when presented.
void jq_back(UIViewController& vc);
// "kUrlSchemeUrl": the class's urlPath; "kUrlH5": a web page's url. Missing
// or empty values leave their key out.
nlohmann::json currentPageSchemeUrl(UIViewController& vc);

// ---------------------------------------------------------------- the fields
JQNavigationBarBackgroundStyle jq_navigationBarBackgroundStyle(const UIViewController& vc);
void setJq_navigationBarBackgroundStyle(UIViewController& vc, JQNavigationBarBackgroundStyle style);
JQNavigationBarTitleStyle jq_navigationBarTitleStyle(const UIViewController& vc);
void setJq_navigationBarTitleStyle(UIViewController& vc, JQNavigationBarTitleStyle style);
std::shared_ptr<UIButton> jq_backBtn(const UIViewController& vc);
void setJq_backBtn(UIViewController& vc, const std::shared_ptr<UIButton>& button);
std::shared_ptr<UITapGestureRecognizer> tapGR(const UIViewController& vc);
void setTapGR(UIViewController& vc, const std::shared_ptr<UITapGestureRecognizer>& recognizer);
std::shared_ptr<UIView> leftmostView(const UIViewController& vc);
void setLeftmostView(UIViewController& vc, const std::shared_ptr<UIView>& view);
std::shared_ptr<UIView> rightmostView(const UIViewController& vc);
void setRightmostView(UIViewController& vc, const std::shared_ptr<UIView>& view);

// ---------------------------------------------------------------- status bar and appearance
// The status bar style last set through these operations (the shared
// application's style); Default until one is set.
UIStatusBarStyle JQAppliedStatusBarStyle();

// What a bar shows from system version 15 on: the bar's standard and
// scroll-edge appearances. Applying one sets the bar's background, its
// bottom line and its title attributes.
struct JQNavigationBarAppearance {
    std::optional<UIColor> backgroundColor;
    bool backgroundEffect = false;
    std::shared_ptr<UIImage> shadowImage;
    std::optional<NSAttributes> titleTextAttributes;
};
std::shared_ptr<JQNavigationBarAppearance> jq_standardAppearance(const UINavigationBar& bar);
std::shared_ptr<JQNavigationBarAppearance> jq_scrollEdgeAppearance(const UINavigationBar& bar);
void jq_setStandardAppearance(UINavigationBar& bar, const std::shared_ptr<JQNavigationBarAppearance>& appearance);
void jq_setScrollEdgeAppearance(UINavigationBar& bar, const std::shared_ptr<JQNavigationBarAppearance>& appearance);

// Whether the device's system version is at least `major`.
bool JQSystemVersionAtLeast(int major);
