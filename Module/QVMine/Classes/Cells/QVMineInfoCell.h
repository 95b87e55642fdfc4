// The mine tab's header row (158 points): a decorative picture that may
// reach below the row (the order row covers it), the round avatar, the
// user's name with the real-name status under it, and the settings button.
//
// Taps: the avatar opens the personal information only when verified; the
// name block opens the header model's jumpUrl whatever the status; the
// settings button opens "zuderezado://setting" with "rightTitleForUserInfo"
// ("" when verified, else the status text) and "jumpUrlForUserInfo". A new
// header model records "show_mine_set" once; rebinding it records nothing.
#pragma once

#include <memory>

#include "JQUI/Views/JQButton.h"
#include "QVMine/Classes/Cells/QVMineCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVMineInfoCell : public QVMineCell {
    OBJC_CLASS(QVMineInfoCell, QVMineCell)
public:
    static constexpr CGFloat kHeight = 158;
    static constexpr CGFloat kVerifiedStatusWidth = 38;

    QVMineInfoCell() : QVMineInfoCell(UITableViewCellStyle::Default, "QVMineInfoCell") {}
    QVMineInfoCell(UITableViewCellStyle style, std::string reuseIdentifier);

    void setViewModel(const QVMineCellModelPtr& model) override;
    std::shared_ptr<QVMineInfoCellModel> infoModel() const;

    const std::shared_ptr<UIImageView>& bgImageView();
    const std::shared_ptr<UIImageView>& headImageView();
    const std::shared_ptr<UIView>& middleBgView();
    const std::shared_ptr<UILabel>& nameLabel();
    const std::shared_ptr<UILabel>& authorizationLabel();
    // The red arrow after an unverified status.
    const std::shared_ptr<UIImageView>& authorizationArrowView();
    const std::shared_ptr<JQButton>& settingBtn();
    // Whether the status keeps its fixed verified width.
    bool hasWidthConstraint() const { return hasWidthConstraint_; }

    void tapSettingAction();

private:
    // The status label's constraints, with the fixed verified width or without.
    void layoutAuthorization(bool fixedWidth);
    void tapHeadAction();
    void tapMiddleAction();

    std::shared_ptr<UIImageView> bgImageView_;
    std::shared_ptr<UIImageView> headImageView_;
    std::shared_ptr<UIView> middleBgView_;
    std::shared_ptr<UILabel> nameLabel_;
    std::shared_ptr<UILabel> authorizationLabel_;
    std::shared_ptr<UIImageView> authorizationArrowView_;
    std::shared_ptr<JQButton> settingBtn_;
    bool hasWidthConstraint_ = false;
};
