/*
 * Fills the contentView with one picture view, made once in the constructor, given its picture by
 * setModel and sized by layoutSubviews.
 */
#include "QVHome/Cells/QVHomeTailPicCell.h"

#include "QVHome/Cells/QVHomeCellSupport.h"

OBJC_REGISTER(QVHomeTailPicCell);

using namespace QVHomeCellSupport;

QVHomeTailPicCell::QVHomeTailPicCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)) {
    pic_ = std::make_shared<UIImageView>();
    contentView()->addSubview(pic_);
}

CGFloat QVHomeTailPicCell::cellHeight() { return screenWidth() * 200 / 375; }

void QVHomeTailPicCell::setModel(const QVHomePageRowModelPtr& model) {
    // A null model or one of another class casts to null, and the picture is then set from "".
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    setPicture(pic_, model_ ? model_->localLogoUrl : "");
}

void QVHomeTailPicCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    pic_->setFrame(contentView()->bounds());
}
