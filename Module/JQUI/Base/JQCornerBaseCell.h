// A cell of a rounded group: inset by 10 pt on both sides and rounded by
// its corner position (radius 8).
#pragma once

#include <string>

#include "JQUI/Base/JQTableViewCell.h"

class JQCornerBaseCell : public JQTableViewCell {
    OBJC_CLASS(JQCornerBaseCell, JQTableViewCell)
public:
    JQCornerBaseCell() : JQCornerBaseCell(UITableViewCellStyle::Default, "") {}
    JQCornerBaseCell(UITableViewCellStyle style, std::string reuseIdentifier);
    void layoutSubviews() override;
    void setCornerFrame(CGRect frame) { setFrame(frame); }
};
