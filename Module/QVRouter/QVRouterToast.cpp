#include "QVRouterToast.h"

#include "UIView+JQFeedback.h"

void QVRouterShowToast(const std::shared_ptr<UIView>& view, const std::string& text) {
    if (!view) return;
    showToastWithText(view, text);
}
