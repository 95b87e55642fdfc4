/*
 * Builds the retry page in its hidden state, leaving the caller to show it, and raises the offline
 * toast.
 */
#include "QVMall/Classes/QVMallFeedback.h"

#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVMall/Classes/CategoryMall/ViewModel/QVMallCategoryViewModel.h"

std::shared_ptr<JQErrorView> QVMallMakeErrorView(CGRect frame, std::function<void()> retry) {
    auto config = std::make_shared<JQErrorViewConfig>();
    config->btnTitle = "点击重试";
    config->iconName = "empty_icon_nowifi";
    config->btnTappedHandler = std::move(retry);
    auto view = JQErrorView::create(frame, config);
    view->setHidden(true);
    return view;
}

void QVMallToastWhenOffline(const std::shared_ptr<UIView>& host, const std::optional<std::string>& message) {
    // The message only decides whether to toast; its own text is not shown, the fixed no-network
    // text is.
    if (message && !message->empty() && JQNetworkIsNotReachable())
        showToastWithText(host, QVMallCategoryViewModel::kNoNetworkMessage);
}
