// One address of the address book as a white card: name, masked mobile,
// default tag, full address, a check mark for the picked address, the edit
// button, and a veil over addresses outside the delivery range.
#pragma once

#include <functional>
#include <memory>

#include "JQUI/Views/JQButton.h"
#include "QVAddressManager/Model/QVAddressModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"

class QVAddressTableViewCell : public UITableViewCell {
    OBJC_CLASS(QVAddressTableViewCell, UITableViewCell)
public:
    // 1 manage; 2 select, deliverable; 4 select, out of range.
    enum Mode : unsigned long { kManage = 1, kSelect = 2, kOutOfRange = 4 };
    using PickBlock = std::function<void(const std::shared_ptr<QVAddressModel>&, std::function<void(bool)>)>;

    QVAddressTableViewCell() : QVAddressTableViewCell(UITableViewCellStyle::Default, "QVAddressTableViewCell") {}
    QVAddressTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    void config(const std::shared_ptr<QVAddressModel>& model, unsigned long mode, PickBlock changed,
                std::function<void()> onEdit, bool isTop, bool isBottom);
    // The height of the full address text in the card (at least 16).
    static CGFloat heightOfAddress(const QVAddressModel& model);
    // The mobile as shown: the 4 characters from the fourth on hidden when
    // it is longer than 6.
    static std::string maskedMobile(const std::string& mobile);

    const std::shared_ptr<QVAddressModel>& model() const { return model_; }
    unsigned long mode() const { return mode_; }
    const std::shared_ptr<UIView>& wrapper() const { return wrapper_; }
    const std::shared_ptr<JQButton>& checkButton() const { return checkButton_; }
    const std::shared_ptr<JQButton>& editButton() const { return editButton_; }
    const std::shared_ptr<UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<UILabel>& phoneLabel() const { return phoneLabel_; }
    const std::shared_ptr<UILabel>& addressLabel() const { return addressLabel_; }
    const std::shared_ptr<UIImageView>& defaultLabel() const { return defaultLabel_; }
    const std::shared_ptr<UIView>& disabledMask() const { return disabledMask_; }

    void layoutSubviews() override;

private:
    void toggle();

    std::shared_ptr<QVAddressModel> model_;
    unsigned long mode_ = kManage;
    bool isTop_ = false, isBottom_ = false;
    PickBlock onSelected_;
    std::function<void()> onEditHandler_;
    std::shared_ptr<UIView> wrapper_, disabledMask_;
    std::shared_ptr<JQButton> checkButton_, editButton_;
    std::shared_ptr<UILabel> nameLabel_, phoneLabel_, addressLabel_;
    std::shared_ptr<UIImageView> defaultLabel_;
};
