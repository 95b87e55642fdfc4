// A table row that shows emptiness: an image over a line of grey text,
// centred in a row of fixed height. Callers set the image and text.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class JQCommonEmptyCell : public JQTableViewCell {
    OBJC_CLASS(JQCommonEmptyCell, JQTableViewCell)
public:
    JQCommonEmptyCell() : JQCommonEmptyCell(UITableViewCellStyle::Default, "JQCommonEmptyCell") {}
    JQCommonEmptyCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // The row height.
    static CGFloat cellHeight() { return 186; }

    std::shared_ptr<UIImageView> emptyImageView() const { return emptyImageView_; }
    std::shared_ptr<UILabel> emptyLabel() const { return emptyLabel_; }
    std::shared_ptr<UIView> containerView() const { return containerView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> emptyImageView_;
    std::shared_ptr<UILabel> emptyLabel_;
    std::shared_ptr<UIView> containerView_;
};
