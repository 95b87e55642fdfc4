// The cells of the personal-information page. The avatar cell shows the
// avatar as an 80-point circle with the tip "点击修改头像" under it; only the
// tip takes taps (tapAvatarCallBack), not the picture. The common cell shows
// a caption and its value with an optional thin line at the bottom. Both
// size their rows by their constraints (162 and 60 points).
#pragma once

#include <functional>
#include <memory>

#include "QVSetting/Classes/UserInfo/QVUserInfoItemModels.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"

class QVUserInfoAvatarCell : public UITableViewCell {
    OBJC_CLASS(QVUserInfoAvatarCell, UITableViewCell)
public:
    QVUserInfoAvatarCell() : QVUserInfoAvatarCell(UITableViewCellStyle::Default, "") {}
    QVUserInfoAvatarCell(UITableViewCellStyle style, std::string reuseIdentifier);

    void setModel(const std::shared_ptr<QVUserInfoAvatarItemModel>& model);
    const std::function<void()>& tapAvatarCallBack() const { return tapAvatarCallBack_; }
    void setTapAvatarCallBack(std::function<void()> block) { tapAvatarCallBack_ = std::move(block); }

    const std::shared_ptr<UIImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<UILabel>& tipLabel() const { return tipLabel_; }

private:
    std::shared_ptr<UIImageView> avatarImageView_;
    std::shared_ptr<UILabel> tipLabel_;
    std::function<void()> tapAvatarCallBack_;
    bool tapInstalled_ = false;
};

class QVUserInfoCommonCell : public UITableViewCell {
    OBJC_CLASS(QVUserInfoCommonCell, UITableViewCell)
public:
    QVUserInfoCommonCell() : QVUserInfoCommonCell(UITableViewCellStyle::Default, "") {}
    QVUserInfoCommonCell(UITableViewCellStyle style, std::string reuseIdentifier);

    void setModel(const std::shared_ptr<QVUserInfoCommonItemModel>& model);
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UIView>& lineView() const { return lineView_; }

private:
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subtitleLabel_;
    std::shared_ptr<UIView> lineView_;
};
