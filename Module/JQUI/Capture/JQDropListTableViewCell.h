// A row of the picker page's album list: the album's cover, its name and
// the number of its photos.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class JQDropListTableViewCell : public JQTableViewCell {
    OBJC_CLASS(JQDropListTableViewCell, JQTableViewCell)
public:
    JQDropListTableViewCell() : JQDropListTableViewCell(UITableViewCellStyle::Default, "JQDropListTableViewCell") {}
    JQDropListTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const std::shared_ptr<UIImageView>& coverImageView();
    const std::shared_ptr<UILabel>& albumNameLabel();
    const std::shared_ptr<UILabel>& photoNumberLabel();
    void layoutSubviews() override;

private:
    void buildLayout();
    std::shared_ptr<UIImageView> coverImageView_;
    std::shared_ptr<UILabel> albumNameLabel_, photoNumberLabel_;
};
