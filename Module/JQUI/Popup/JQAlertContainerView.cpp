/*
 * Wraps a popup view in a new dimming container and adds that to the top visible view if the level
 * rule allows it. The shorter show functions only fill in defaults for the longest one, which
 * centres the popup, writes the level on the container, asks shouldShowPopup, and only then
 * attaches, registers and fades in the container. Closing runs the other way: the popup finds its
 * container through its superview.
 */
#include "JQUI/Popup/JQAlertContainerView.h"

#include "JQLog/JQLog.h"
#include "JQUI/Popup/JQPopupSupport.h"
#include "JQUI/Support/JQUIAdditionalLogger.h"
#include "UIKit/KVLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQUI/Popup/UIView+JQPopup.h"
#include "LWCommonUtility/UIView+LWFrame.h"

OBJC_REGISTER(JQAlertContainerView);

JQAlertContainerView::JQAlertContainerView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor_colorWithHexString("000000", 0.5f));
}

JQAlertContainerView::~JQAlertContainerView() {
    tapBlock_ = nullptr;
    JQLogInfo("alert dealloc");
}

std::shared_ptr<JQAlertContainerView> JQAlertContainerView::showWithViewAndTapBlockAutoLayoutVerticalOffsetAlertLevel(
    const std::shared_ptr<UIView>& view, TapBlock tapBlock, bool autoLayout, double verticalOffset,
    double alertLevel) {
    const CGRect screen = jqui::screenBounds();
    auto container = std::make_shared<JQAlertContainerView>(CGRectMake(0, 0, screen.size.width, screen.size.height));
    container->setTapBlock(std::move(tapBlock));
    // A null view is accepted and gives a bare dimming layer, named "nil" in the log if it is
    // refused.
    if (view) {
        container->addSubview(view);
        if (autoLayout) {
            KVLayout::make(view, [&](KVConstraintMaker& m) {
                m.centerX.equalToSuperview();
                m.centerY.equalToSuperview().offset(verticalOffset);
            });
        } else {
            // Sets the centre from the popup's present size. In a 375 by 667 container a 315 by
            // 200 card with offset 0 lands at x 30, y 233.5; an offset of -50 moves it up to y
            // 183.5.
            lw_setMiddleX(*view, lw_width(*container) / 2);
            lw_setMiddleY(*view, lw_height(*container) / 2 + verticalOffset);
        }
    }

    auto host = jqui::topVisibleView();
    // The level has to be on the container before shouldShowPopup, which is given the container
    // and not the number. The host may be null at this point and is dereferenced only once the
    // popup is accepted.
    setJqPopupLevel(*container, alertLevel);
    if (!shouldShowPopup(host.get(), *container)) {
        // The rule stays: a popup below the level of the one on screen is not
        // shown. It is logged so that a popup that never appeared can be traced.
        const std::string popupClass = view ? view->className() : std::string("nil");
        if (!host) {
            JQUIAdditionalLogger::logWithLevel(4, __FILE__, __LINE__, "JQUI",
                                               "popup %s (level %.0f) refused: no visible screen to show it on",
                                               popupClass.c_str(), alertLevel);
        } else {
            auto top = topmostPopup(*host);
            JQUIAdditionalLogger::logWithLevel(
                4, __FILE__, __LINE__, "JQUI", "popup %s (level %.0f) refused: a popup of level %.0f is shown",
                popupClass.c_str(), jqPopupLevel(*container), top ? jqPopupLevel(*top) : 0.0);
        }
        return nullptr;
    }

    host->addSubview(container);
    addSubPopupRef(*host, container);
    // Starts transparent so that the animation has something to fade from. The block borrows the
    // local container by reference and so must run before this function returns, as UIKit does
    // with animation blocks.
    container->setAlpha(0);
    UIView::animateWithDuration(0.3, [&] { container->setAlpha(1); });
    return container;
}

std::shared_ptr<JQAlertContainerView> JQAlertContainerView::showWithViewAndTapBlockAutoLayoutAlertLevel(
    const std::shared_ptr<UIView>& view, TapBlock tapBlock, bool autoLayout, double alertLevel) {
    return showWithViewAndTapBlockAutoLayoutVerticalOffsetAlertLevel(view, std::move(tapBlock), autoLayout, 0,
                                                                     alertLevel);
}

std::shared_ptr<JQAlertContainerView> JQAlertContainerView::showWithViewAndTapBlock(
    const std::shared_ptr<UIView>& view, TapBlock tapBlock) {
    return showWithViewAndTapBlockAutoLayoutVerticalOffsetAlertLevel(view, std::move(tapBlock), false, 0,
                                                                     JQPopupLevelAlert);
}

void JQAlertContainerView::touchesEnded(const UITouchSet&, UIEvent*) {
    if (tapBlock_) {
        // The callback may take the popup (and this container) away.
        auto keep = shared_from_this();
        // Runs a copy, so a callback that calls setTapBlock does not destroy the function being
        // executed.
        TapBlock block = tapBlock_;
        block();
    }
}

void JQRemovePopupContainer(UIView& popup) {
    auto container = popup.superview();
    // The superview is taken for the container without a type check, so the popup must sit
    // directly in its container. A popup that is in no view, or whose container is already
    // detached, is left alone, which makes a second call harmless.
    if (container && container->superview()) container->removeFromSuperview();
}
