// The version-upgrade card: a header with a title and a version text, a
// read-only message that scrolls when long, and two buttons. Either button
// reports its tag (0 cancel, 1 other) to the handler and closes the card.
// Shown through JQAlertContainerView at level 9100, above every other popup;
// its height follows an estimate of the message's lines, at most 7.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Views/JQButton.h"
#include "JQUI/Views/JQReadOnlyTextView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQUpgradeAlertView;

class JQUpgradeAlertView : public UIView {
    OBJC_CLASS(JQUpgradeAlertView, UIView)
public:
    using Handler = std::function<void(JQUpgradeAlertView& alert, int64_t buttonTag)>;

    // -initWithTitle:version:message:cancelButtonTitle:otherButtonTitles:handler:
    static std::shared_ptr<JQUpgradeAlertView> initWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
        const std::string& title, const std::string& version, const std::optional<std::string>& message,
        const std::string& cancelButtonTitle, const std::string& otherButtonTitle, Handler handler);
    // +showAlertViewWithTitle:...: the first of the other titles is used.
    static std::shared_ptr<JQUpgradeAlertView> showAlertViewWithTitleVersionMessageCancelButtonTitleOtherButtonTitlesHandler(
        const std::string& title, const std::string& version, const std::optional<std::string>& message,
        const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles, Handler handler);

    JQUpgradeAlertView();

    void show();
    void hide();

    // Lines of the message by the screen class: for each newline-separated
    // piece, its length / characters per line + 1. nullopt gives 0.
    static int64_t numberOfLinesInString(const std::optional<std::string>& message);
    void buttonTapped(const id& sender);

    const std::shared_ptr<UIView>& titleContainer() const { return titleContainer_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& versionLabel() const { return versionLabel_; }
    const std::shared_ptr<UIView>& topSeparatorLine() const { return topSeparatorLine_; }
    const std::shared_ptr<UIView>& messageContainer() const { return messageContainer_; }
    const std::shared_ptr<JQReadOnlyTextView>& messageTextView() const { return messageTextView_; }
    const std::shared_ptr<UIView>& bottomVerticalLine() const { return bottomVerticalLine_; }
    const std::shared_ptr<UIView>& bottomHorizonLine() const { return bottomHorizonLine_; }
    const std::shared_ptr<JQButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<JQButton>& otherButton() const { return otherButton_; }
    const Handler& buttonTappdeHandler() const { return buttonTappdeHandler_; }
    void setButtonTappdeHandler(Handler h) { buttonTappdeHandler_ = std::move(h); }

private:
    void loadSubviewsWithTitleVersionMessageCancelButtonTitleOtherButtonTitles(
        const std::string& title, const std::string& version, const std::optional<std::string>& message,
        const std::string& cancelButtonTitle, const std::string& otherButtonTitle);
    void makeConstraints();

    std::shared_ptr<UIView> titleContainer_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> versionLabel_;
    std::shared_ptr<UIView> topSeparatorLine_;
    std::shared_ptr<UIView> messageContainer_;
    std::shared_ptr<JQReadOnlyTextView> messageTextView_;
    std::shared_ptr<UIView> bottomVerticalLine_;
    std::shared_ptr<UIView> bottomHorizonLine_;
    std::shared_ptr<JQButton> cancelButton_;
    std::shared_ptr<JQButton> otherButton_;
    Handler buttonTappdeHandler_;
};
