/*
 * Lays out the two cells in their constructors and fills them in setModel(), which may run many
 * times on one reused cell. Each setModel() accepts a null model and writes all the parts that
 * vary, so nothing of the previous row remains. The avatar cell's tap is installed by its first
 * setModel() and looks up the callback at the moment of the tap, so the callback may be set or
 * replaced afterwards.
 */
#include "QVSetting/Classes/UserInfo/QVUserInfoCells.h"

#include "Graphics/UIFont.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/KVLayout.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVUserInfoAvatarCell);
OBJC_REGISTER(QVUserInfoCommonCell);

namespace {

std::shared_ptr<UILabel> semiboldLabel() {
    auto label = std::make_shared<UILabel>();
    label->setTextAlignment(NSTextAlignmentCenter);
    label->setTextColor(UIColor_colorWithString("333333"));
    label->setFont(UIFont::systemFontOfSizeWeight(16, UIFontWeightSemibold));
    return label;
}

}  // namespace

QVUserInfoAvatarCell::QVUserInfoAvatarCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    setBackgroundColor(UIColor_colorWithString("F8F8F8"));
    const auto& content = contentView();
    avatarImageView_ = std::make_shared<UIImageView>();
    // Half of the 80-point side, which makes the square a circle; clipping is needed for the
    // picture itself to be cut to that shape.
    avatarImageView_->layer()->setCornerRadius(40);
    avatarImageView_->setClipsToBounds(true);
    content->addSubview(avatarImageView_);
    KVLayout::make(avatarImageView_, [&](KVConstraintMaker& m) {
        m.size.equalTo(CGSizeMake(80, 80));
        m.top.equalTo(content).offset(28);
        m.centerX.equalTo(content);
    });
    tipLabel_ = std::make_shared<UILabel>();
    tipLabel_->setFont(UIFont::systemFontOfSize(12));
    tipLabel_->setTextColor(UIColor_colorWithString("999999"));
    // A UILabel ignores touches by default, so without this the recogniser added in setModel()
    // would not fire.
    tipLabel_->setUserInteractionEnabled(true);
    content->addSubview(tipLabel_);
    KVLayout::make(tipLabel_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(avatarImageView_)).offset(12);
        m.centerX.equalTo(KVLayout::centerX(avatarImageView_));
        m.height.equalTo(18);
        // Closes the chain of constraints from the top edge to the bottom, from which the row gets
        // its height: 28 + 80 + 12 + 18 + 24 = 162.
        m.bottom.equalTo(content).offset(-24);
    });
}

void QVUserInfoAvatarCell::setModel(const std::shared_ptr<QVUserInfoAvatarItemModel>& model) {
    // Installed once per cell: a recogniser added at every reuse would make one tap run the
    // callback several times. It cannot be done in the constructor, where no shared_ptr owns the
    // cell yet and no weak pointer to it can be made.
    if (!tapInstalled_) {
        // The recogniser holds the cell weakly: the cell owns the label that
        // owns the recogniser.
        tapInstalled_ = true;
        std::weak_ptr<QVUserInfoAvatarCell> weakSelf = self_as<QVUserInfoAvatarCell>();
        auto tap = std::make_shared<UITapGestureRecognizer>();
        tap->addActionBlock([weakSelf](UIGestureRecognizer&) {
            auto self = weakSelf.lock();
            if (self && self->tapAvatarCallBack_) {
                // Runs a copy, so the function stays alive even if the callback leads to
                // setTapAvatarCallBack() replacing the stored one.
                auto block = self->tapAvatarCallBack_;
                block();
            }
        });
        tipLabel_->addGestureRecognizer(tap);
    }
    // A null model and an unset avatarUrl are treated alike, and the default avatar is passed
    // along in either case.
    jq_setImageWithURL(avatarImageView_, JQWebImageURL(model && model->avatarUrl ? *model->avatarUrl : std::string()),
                       JQStyleSpec::getImageWithName("mine_default_avatar"));
    tipLabel_->setText("点击修改头像");
}

QVUserInfoCommonCell::QVUserInfoCommonCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    const auto& content = contentView();
    titleLabel_ = semiboldLabel();
    content->addSubview(titleLabel_);
    // Top and bottom are both fixed, which gives the row its height: 18 + 24 + 18 = 60.
    KVLayout::make(titleLabel_, [&](KVConstraintMaker& m) {
        m.top.equalTo(content).offset(18);
        m.left.equalTo(content).offset(20);
        m.height.equalTo(24);
        m.bottom.equalTo(content).offset(-18);
    });
    subtitleLabel_ = semiboldLabel();
    content->addSubview(subtitleLabel_);
    KVLayout::make(subtitleLabel_, [&](KVConstraintMaker& m) {
        m.centerY.equalTo(KVLayout::centerY(titleLabel_));
        // Measured from the cell's edge and not from the caption, so the values of all rows line
        // up whatever the captions' widths.
        m.left.equalTo(content).offset(114);
        m.height.equalTo(24);
    });
    lineView_ = std::make_shared<UIView>();
    lineView_->setBackgroundColor(UIColor_colorWithString("F8F8F8"));
    content->addSubview(lineView_);
    // Starts 15 points in and runs to the right edge. It is tied to the bottom only, so it adds
    // nothing to the row's height.
    KVLayout::make(lineView_, [&](KVConstraintMaker& m) {
        m.left.equalTo(content).offset(15);
        m.right.bottom().equalTo(content);
        m.height.equalTo(0.5);
    });
}

void QVUserInfoCommonCell::setModel(const std::shared_ptr<QVUserInfoCommonItemModel>& model) {
    titleLabel_->setText(model && model->title ? *model->title : std::string());
    subtitleLabel_->setText(model && model->subtitle ? *model->subtitle : std::string());
    // Written on every call, because the cell may last have served a row with the other setting. A
    // null model hides the line.
    lineView_->setHidden(!(model && model->isHaveSeperatedLineView()));
}
