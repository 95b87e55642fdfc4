// Row type 4, the title of a product group: as the one-title row, without
// its bottom gap (bottom margin 0), so 62 high.
#pragma once

#include "QVHome/Cells/QVHomeOneTitleCell.h"

class QVHomeNoneBottomGapOneTitleCell : public QVHomeOneTitleCell {
    OBJC_CLASS(QVHomeNoneBottomGapOneTitleCell, QVHomeOneTitleCell)
public:
    QVHomeNoneBottomGapOneTitleCell() : QVHomeNoneBottomGapOneTitleCell(UITableViewCellStyle::Default, "") {}
    QVHomeNoneBottomGapOneTitleCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : QVHomeOneTitleCell(style, std::move(reuseIdentifier)) {}

    static double bottomMargin() { return 0; }
    static CGFloat cellHeight() { return (bottomMargin() + 124) / 2; }
};
