#include "QVMine/Classes/Cells/QVMineCell.h"

#include "JQFoundation/UIColor+JQHex.h"

OBJC_REGISTER(QVMineCell);

QVMineCell::QVMineCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

UIColor QVMineTextColor() { return UIColor_colorWithHexString("333333", 1); }
