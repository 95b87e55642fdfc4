// The full-screen dimming view every modal popup is shown in. The popup is
// centred in it and the container is added to the view of the screen the
// router reports as the top visible one, subject to the popup level rule
// (UIView+JQPopup.h). Taking a popup away is the popup's own business: it
// removes its container from the screen.
#pragma once

#include <functional>
#include <memory>

#include "UIKit/UIView.h"

// Levels in use.
inline constexpr double JQPopupLevelReminderCard = 1500;
inline constexpr double JQPopupLevelAlert = 2000;
inline constexpr double JQPopupLevelUpgrade = 9100;

class JQAlertContainerView : public UIView {
    OBJC_CLASS(JQAlertContainerView, UIView)
public:
    using TapBlock = std::function<void()>;

    // Black at alpha 0.5.
    explicit JQAlertContainerView(CGRect frame);
    // Clears the tap callback and writes "alert dealloc" (info).
    ~JQAlertContainerView() override;

    // +showWithView:andTapBlock:autoLayout:verticalOffset:alertLevel:
    // Puts `view` in a new container of the main screen's size, centred (by
    // constraints when autoLayout, else by its frame, which must already have
    // its size) and `verticalOffset` points lower, and adds the container to
    // the top visible screen's view with a 0.3 s fade-in. Answers nullptr when
    // the level rule refuses the popup (or there is no screen): nothing is
    // shown, the refusal is logged, and the popup view leaves whatever view
    // held it.
    static std::shared_ptr<JQAlertContainerView> showWithViewAndTapBlockAutoLayoutVerticalOffsetAlertLevel(
        const std::shared_ptr<UIView>& view, TapBlock tapBlock, bool autoLayout, double verticalOffset,
        double alertLevel);
    // +showWithView:andTapBlock:autoLayout:alertLevel: (no vertical offset).
    static std::shared_ptr<JQAlertContainerView> showWithViewAndTapBlockAutoLayoutAlertLevel(
        const std::shared_ptr<UIView>& view, TapBlock tapBlock, bool autoLayout, double alertLevel);
    // +showWithView:andTapBlock: (frame centring, level 2000).
    static std::shared_ptr<JQAlertContainerView> showWithViewAndTapBlock(const std::shared_ptr<UIView>& view,
                                                                         TapBlock tapBlock);

    const TapBlock& tapBlock() const { return tapBlock_; }
    void setTapBlock(TapBlock block) { tapBlock_ = std::move(block); }

    // Runs the tap callback when set; the touch goes no further.
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;

private:
    TapBlock tapBlock_;
};

// Takes a shown popup off the screen: when the popup's superview (its
// container) is itself inside a view, the container is removed at once,
// without animation. Every popup dismisses this way.
void JQRemovePopupContainer(UIView& popup);
