// Row type 6, each further picture of a titled group: as the picture row,
// 16 lower (top margin 16), so its row is the picture's height plus 16.
#pragma once

#include "QVHome/Cells/QVHomePicCell.h"

class QVHomeOtherPicCell : public QVHomePicCell {
    OBJC_CLASS(QVHomeOtherPicCell, QVHomePicCell)
public:
    QVHomeOtherPicCell() : QVHomeOtherPicCell(UITableViewCellStyle::Default, "") {}
    QVHomeOtherPicCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : QVHomePicCell(style, std::move(reuseIdentifier)) {}

    static double topMargin() { return 16; }
    static CGFloat cellHeightWithModel(const QVHomePageCardModelPtr& model) {
        return heightWithMargins(model, {topMargin(), leftMargin(), bottomMargin(), rightMargin()});
    }

protected:
    UIEdgeInsets margins() const override { return {topMargin(), leftMargin(), bottomMargin(), rightMargin()}; }
};
