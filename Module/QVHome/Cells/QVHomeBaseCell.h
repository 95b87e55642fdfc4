// The base of the home feed's cells: a table cell without selection style.
// The home screen dequeues a cell by the class its row type names and hands
// it the row model through setModel; each cell takes the model kind it
// draws and shows its empty state for anything else.
#pragma once

#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVHome/Data/QVHomePageCardModel.h"

class QVHomeBaseCell : public JQTableViewCell {
    OBJC_CLASS(QVHomeBaseCell, JQTableViewCell)
public:
    QVHomeBaseCell() : QVHomeBaseCell(UITableViewCellStyle::Default, "") {}
    QVHomeBaseCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // Stores the row and fills the views.
    virtual void setModel(const QVHomePageRowModelPtr& model) { (void)model; }
};
