// The base of the mine tab's four row cells: no selection look, and the row
// model it shows. A row cell builds its subviews on its first binding (its
// taps and collection views need the cell's own shared pointer).
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVMine/Classes/Models/QVMineModels.h"

class QVMineCell : public JQTableViewCell {
    OBJC_CLASS(QVMineCell, JQTableViewCell)
public:
    QVMineCell() : QVMineCell(UITableViewCellStyle::Default, "QVMineCell") {}
    QVMineCell(UITableViewCellStyle style, std::string reuseIdentifier);

    const QVMineCellModelPtr& viewModel() const { return viewModel_; }
    virtual void setViewModel(const QVMineCellModelPtr& model) { viewModel_ = model; }

protected:
    QVMineCellModelPtr viewModel_;
};

// #333333, the rows' text colour.
UIColor QVMineTextColor();
