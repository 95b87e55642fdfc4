// Row type 3, the title of a single picture card: the title alone, 32 down.
// Height (bottomMargin + 124) / 2: 80 with this class's bottom margin of 36.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UILabel.h"

class QVHomeOneTitleCell : public QVHomeBaseCell {
    OBJC_CLASS(QVHomeOneTitleCell, QVHomeBaseCell)
public:
    QVHomeOneTitleCell() : QVHomeOneTitleCell(UITableViewCellStyle::Default, "") {}
    QVHomeOneTitleCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static double bottomMargin() { return 36; }
    static CGFloat cellHeight() { return (bottomMargin() + 124) / 2; }

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    void layoutSubviews() override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UILabel> titleLabel_;
};
