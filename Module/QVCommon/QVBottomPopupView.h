// A dimmed full-screen overlay that slides a content view up from the
// bottom edge. The caller adds it to a view of its choice, then shows it:
//
//   auto popup = QVBottomPopupView::initWithView(sheet, /*allowTapClose=*/false);
//   navigationController()->view()->addSubview(popup);
//   popup->show();
#pragma once

#include <memory>

#include "UIKit/UIView.h"

class QVBottomPopupView : public UIView {
    OBJC_CLASS(QVBottomPopupView, UIView)
public:
    // The same as initWithView(view, true).
    static std::shared_ptr<QVBottomPopupView> initWithView(const std::shared_ptr<UIView>& view);
    // A screen-sized overlay (palette black at alpha 0.6) holding the content
    // view in a container of its size placed just below the bottom edge. With
    // allowTapClose a tap anywhere on the overlay hides it.
    static std::shared_ptr<QVBottomPopupView> initWithView(const std::shared_ptr<UIView>& view, bool allowTapClose);

    // Slides the container up until its bottom meets the overlay's bottom
    // (0.3 s, animation "showContainerViewAnimation").
    void show();
    // Removes the overlay from its superview at once.
    void hide();

    const std::shared_ptr<UIView>& containerView() const { return containerView_; }

    QVBottomPopupView();

private:
    std::shared_ptr<UIView> containerView_;
};
