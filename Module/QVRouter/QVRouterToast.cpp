/*
 * Shows a text toast, doing nothing when there is no view.
 */
#include "QVRouter/QVRouterToast.h"

#include "JQUI/Feedback/UIView+JQFeedback.h"

void QVRouterShowToast(const std::shared_ptr<UIView>& view, const std::string& text) {
    if (!view) return;
    showToastWithText(view, text);
}
