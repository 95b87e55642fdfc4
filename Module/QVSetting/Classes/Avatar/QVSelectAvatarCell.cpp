/*
 * Lays out an avatar picture with a selection mark in its corner and fills both from a model.
 * Subviews and constraints are made once in the constructor; setModel then changes only the
 * images, so a cell can be given new models repeatedly.
 */
#include "QVSetting/Classes/Avatar/QVSelectAvatarCell.h"

#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVSelectAvatarCell);

CGFloat QVSelectAvatarCell::imageViewWidth() { return JQScaledWidth(60); }
CGFloat QVSelectAvatarCell::rightGap() { return JQScaledWidth(4); }
CGFloat QVSelectAvatarCell::cellVerticalGap() { return JQScaledWidth(14.5); }
CGFloat QVSelectAvatarCell::selectTagViewWidth() { return JQScaledWidth(18); }

QVSelectAvatarCell::QVSelectAvatarCell() {
    const auto& content = contentView();
    imageView_ = std::make_shared<UIImageView>();
    content->addSubview(imageView_);
    KVLayout::make(imageView_, [&](KVConstraintMaker& m) {
        m.top.left().bottom().equalTo(content);
        // The gap belongs to the cell: before scaling, 60 of picture and 4 of gap make it 64 wide.
        m.right.equalTo(content).offset(-rightGap());
        m.size.equalTo(CGSizeMake(imageViewWidth(), imageViewWidth()));
    });
    selectTagView_ = std::make_shared<UIImageView>();
    content->addSubview(selectTagView_);
    // Added after the picture, the mark lies above it. Being 18 wide against a gap of 4, it
    // overlaps the picture by 14 before scaling.
    KVLayout::make(selectTagView_, [&](KVConstraintMaker& m) {
        m.top.right().equalTo(content);
        m.size.equalTo(CGSizeMake(selectTagViewWidth(), selectTagViewWidth()));
    });
}

void QVSelectAvatarCell::setModel(const std::shared_ptr<QVSelectAvatarModel>& model) {
    model_ = model;
    if (!model) return;
    jq_setImageWithURL(imageView_, JQWebImageURL(model->avatarUrl));
    // The selection is read once here, so a later change shows only after setModel is called
    // again.
    selectTagView_->setImage(JQStyleSpec::getImageWithName(model->isSelected() ? "select_avatar_selected_ic"
                                                                              : "select_avatar_unselected_ic"));
}
