#include "QVHome/Cells/QVHomeBaseCell.h"

OBJC_REGISTER(QVHomeBaseCell);

QVHomeBaseCell::QVHomeBaseCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}
