// The kit's web page controller shows a page's script panels as the app's
// own alerts: the kit has no alert view of its own, so the app lends it
// these when it loads.
#include <optional>
#include <string>

#include "JQUI/Popup/JQAlertView.h"
#include "JQUI/Popup/JQInputAlertView.h"
#include "JQWebViewKit/JQBaseWebViewController.h"

namespace {

JQWebPanelPresenter appPanels() {
    JQWebPanelPresenter panels;
    panels.alert = [](UIViewController&, const std::string& message, std::function<void()> done) {
        JQAlertView::initWithNoticeInfoEnterTitleEnterBlock(message, std::string("确定"),
                                                            [done](JQAlertView&) { done(); })
            ->show();
    };
    panels.confirm = [](UIViewController&, const std::string& message, std::function<void(bool)> answer) {
        JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
            message, std::string("取消"), [answer](JQAlertView&) { answer(false); }, std::string("确定"),
            [answer](JQAlertView&) { answer(true); })
            ->show();
    };
    panels.prompt = [](UIViewController&, const std::string& message, const std::string& defaultText,
                       std::function<void(const std::optional<std::string>&)> answer) {
        auto input = JQInputAlertView::initWithTitleEnterBlockCancelBlock(
            message, [answer](const std::string& text) { answer(text); }, [answer] { answer(std::nullopt); });
        input->setInputHint(defaultText);
        input->setEnterTitle(std::string("确定"));
        input->setCancelTitle(std::string("取消"));
        input->setEmptyEnterButtonEnable(true);
        input->show();
    };
    return panels;
}

const bool installed = [] {
    JQBaseWebViewController::setPanelPresenter(appPanels());
    return true;
}();

}  // namespace
