/*
 * Builds a dimmed overlay whose container starts below the screen and slides up on show. The
 * factory only assembles the views; the caller has to add the overlay to a superview before
 * calling show.
 */
#include "QVCommon/QVBottomPopupView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "UIKit/UIScreen.h"
#include "JQUI/Views/UIView+JQActionHandler.h"

OBJC_REGISTER(QVBottomPopupView);

QVBottomPopupView::QVBottomPopupView() = default;

std::shared_ptr<QVBottomPopupView> QVBottomPopupView::initWithView(const std::shared_ptr<UIView>& view) {
    return initWithView(view, true);
}

std::shared_ptr<QVBottomPopupView> QVBottomPopupView::initWithView(const std::shared_ptr<UIView>& view,
                                                                   bool allowTapClose) {
    auto popup = std::make_shared<QVBottomPopupView>();
    const CGRect screen = UIScreen::mainScreen()->bounds();
    popup->setFrame(CGRectMake(0, 0, screen.size.width, screen.size.height));
    auto black = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->black())
                     .value_or(UIColor::blackColor());
    popup->setBackgroundColor(black.colorWithAlphaComponent(0.6));

    // Only the size of the view's frame counts here; a null view gives an empty container.
    const CGSize size = view ? view->frame().size : CGSize{0, 0};
    popup->containerView_ = std::make_shared<UIView>();
    popup->containerView_->setFrame(CGRectMake(0, screen.size.height, size.width, size.height));
    if (view) popup->containerView_->addSubview(view);
    popup->addSubview(popup->containerView_);

    if (allowTapClose) {
        // Weak, since the overlay holds the tap action and a strong capture would keep it alive
        // for good.
        std::weak_ptr<QVBottomPopupView> weakPopup = popup;
        addTapActionWithBlock(popup, [weakPopup](UIGestureRecognizer&) {
            if (auto p = weakPopup.lock()) p->hide();
        });
    }
    return popup;
}

void QVBottomPopupView::show() {
    // Only the height decides the target, so a second call ends in the same place. With an overlay
    // of 800 and a container of 300, the top goes from 800 to 500.
    const CGRect holder = containerView_->frame();
    const CGFloat overlayHeight = frame().size.height;
    auto container = containerView_;
    UIView::animateWithDuration(0.3, [container, holder, overlayHeight] {
        container->setFrame(CGRectMake(0, overlayHeight - holder.size.height, holder.size.width, holder.size.height));
    });
}

void QVBottomPopupView::hide() { removeFromSuperview(); }
