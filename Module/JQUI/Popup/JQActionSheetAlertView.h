// A centred card offering a short column of choices: a title, one red text
// button per action, a hairline and a full-width confirm button at the
// bottom. A row runs its action's handler, the confirm button its callback;
// either then closes the card. Shown through JQAlertContainerView at level
// 2000. Order of use: create, addActions once with every action, show.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "JQUI/Popup/JQAlertAction.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQActionSheetAlertView : public UIView {
    OBJC_CLASS(JQActionSheetAlertView, UIView)
public:
    using ConfirmBlock = std::function<void()>;

    // +actionSheetAlertWithTitle:confirmBtnTitle:confirmBtnTappedBlock: and
    // -initWithTitle:confirmBtnTitle:confirmBtnTappedBlock:. The card has no
    // size until addActions has run.
    static std::shared_ptr<JQActionSheetAlertView> actionSheetAlertWithTitleConfirmBtnTitleConfirmBtnTappedBlock(
        const std::string& title, const std::string& confirmBtnTitle, ConfirmBlock block);
    static std::shared_ptr<JQActionSheetAlertView> initWithTitleConfirmBtnTitleConfirmBtnTappedBlock(
        const std::string& title, const std::string& confirmBtnTitle, ConfirmBlock block);

    JQActionSheetAlertView();

    // Appends the actions and lays the card out.
    void addActions(const std::vector<std::shared_ptr<JQAlertAction>>& actions);
    void show();
    void dismiss();

    // +createBtnWithTitle:: a plain row button, style "16_red_bold".
    static std::shared_ptr<UIButton> createBtnWithTitle(const std::string& title);
    // The layout pass run by addActions.
    void updateUI();
    void btnBtnTapped(const id& sender);
    void confirmBtnTapped(const id& sender);

    const std::vector<std::shared_ptr<JQAlertAction>>& actions() const { return actions_; }
    const std::vector<std::shared_ptr<UIButton>>& actionBtns() const { return actionBtns_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIButton>& confirmBtn() const { return confirmBtn_; }
    const std::shared_ptr<UIView>& line() const { return line_; }
    const ConfirmBlock& confirmBtnTappedBlock() const { return confirmBtnTappedBlock_; }
    void setConfirmBtnTappedBlock(ConfirmBlock b) { confirmBtnTappedBlock_ = std::move(b); }

private:
    void setUp(const std::string& title, const std::string& confirmBtnTitle, ConfirmBlock block);

    std::vector<std::shared_ptr<JQAlertAction>> actions_;
    std::vector<std::shared_ptr<UIButton>> actionBtns_;
    size_t madeRows_ = 0;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIButton> confirmBtn_;
    std::shared_ptr<UIView> line_;
    ConfirmBlock confirmBtnTappedBlock_;
};
