// Row type 1, the feed's first titled picture group: the card's title at
// the top edge and its first subtitle under it, in the card's subtitleColor
// when that reads as a hex colour, else #333333. 65 high.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UILabel.h"

class QVHome1stTwoTitlesCell : public QVHomeBaseCell {
    OBJC_CLASS(QVHome1stTwoTitlesCell, QVHomeBaseCell)
public:
    QVHome1stTwoTitlesCell() : QVHome1stTwoTitlesCell(UITableViewCellStyle::Default, "") {}
    QVHome1stTwoTitlesCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeight() { return 65; }

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subtitleLabel() const { return subtitleLabel_; }
    void layoutSubviews() override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subtitleLabel_;
};
