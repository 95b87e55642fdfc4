// One row of the permission screen: title and explanation on the left, the
// action text and an arrow on the right. A row whose status is still
// unknown takes no touches.
#pragma once

#include <memory>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVSystemAuth/Classes/QVSystemAuthItemViewModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVSystemAuthCell : public JQTableViewCell {
    OBJC_CLASS(QVSystemAuthCell, JQTableViewCell)
public:
    QVSystemAuthCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const QVSystemAuthItemViewModelPtr& viewModel() const { return viewModel_; }
    void setViewModel(const QVSystemAuthItemViewModelPtr& viewModel);

    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UILabel>& subtitleLabel();
    const std::shared_ptr<UILabel>& rightTitleLabel();
    const std::shared_ptr<UIImageView>& rightArrowImageView();

private:
    void makeConstraints();
    QVSystemAuthItemViewModelPtr viewModel_;
    std::shared_ptr<UILabel> titleLabel_, subtitleLabel_, rightTitleLabel_;
    std::shared_ptr<UIImageView> rightArrowImageView_;
};
