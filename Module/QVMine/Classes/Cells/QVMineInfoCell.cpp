/*
 * Binds the header model to views that are built on first use. Each getter adds its view and,
 * while setting constraints, calls the getters of the views it is aligned to, so the avatar comes
 * before the button and the name block. setViewModel starts this chain and also switches the
 * status label between its two constraint sets. The tap handlers hold no model of their own: they
 * ask infoModel() at the time of the tap, so they follow the latest binding.
 */
#include "QVMine/Classes/Cells/QVMineInfoCell.h"

#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVMine/Classes/Support/QVMineImages.h"
#include "QVMine/Classes/Support/QVMineStatistics.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVMineInfoCell);

namespace {

constexpr CGFloat kAvatarSide = 51;
constexpr CGFloat kArrowSide = 8;

}  // namespace

QVMineInfoCell::QVMineInfoCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVMineCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    contentView()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
    // The picture reaches below the row.
    setClipsToBounds(false);
    contentView()->setClipsToBounds(false);
}

// Null both when nothing is bound and when the bound model is of another type, so callers check
// the result before using it.
std::shared_ptr<QVMineInfoCellModel> QVMineInfoCell::infoModel() const {
    return std::dynamic_pointer_cast<QVMineInfoCellModel>(viewModel_);
}

const std::shared_ptr<UIImageView>& QVMineInfoCell::bgImageView() {
    if (!bgImageView_) {
        auto image = QVMineImageNamed("mine_header_bg");
        bgImageView_ = std::make_shared<UIImageView>(image);
        bgImageView_->layer()->setMasksToBounds(false);
        bgImageView_->setUserInteractionEnabled(true);
        contentView()->addSubview(bgImageView_);
        // With no image, 375 by 200 still gives a usable shape: the ratio is 200 / 375 = 0.533, so
        // a 414-point row gets a picture 220.8 high, about 63 points past kHeight. A zero width
        // gives ratio 0 instead of a division by zero.
        const CGSize size = image ? image->size() : CGSizeMake(375, 200);
        const CGFloat ratio = size.width > 0 ? size.height / size.width : 0;
        // Nothing ties the picture to the row's bottom, so its height follows the width alone and
        // doesn't stretch the row.
        KVLayout::make(bgImageView_, [&](KVConstraintMaker& m) {
            m.top.left().right().equalToSuperview();
            m.height.equalTo(KVLayout::width(bgImageView_)).multipliedBy(ratio);
        });
    }
    return bgImageView_;
}

const std::shared_ptr<UIImageView>& QVMineInfoCell::headImageView() {
    if (!headImageView_) {
        headImageView_ = std::make_shared<UIImageView>();
        headImageView_->setUserInteractionEnabled(true);
        headImageView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
        headImageView_->setClipsToBounds(true);
        // Half of kAvatarSide (51 / 2), which makes the square a circle; change the two together.
        headImageView_->layer()->setCornerRadius(25.5);
        headImageView_->setAccessibilityLabel("mine_avatar");
        contentView()->addSubview(headImageView_);
        KVLayout::make(headImageView_, [&](KVConstraintMaker& m) {
            m.top.equalToSuperview().offset(69);
            m.left.equalToSuperview().offset(15);
            m.size.equalTo(CGSizeMake(kAvatarSide, kAvatarSide));
            // The avatar is pinned at both ends: 69 + 51 + 38 = 158, which is kHeight. A change to
            // one of these numbers needs a matching change in another, or the constraints
            // contradict the row height.
            m.bottom.equalToSuperview().offset(-38);
        });
        // This cell holds the view and the view holds the recogniser, so a shared pointer captured
        // here would form a cycle and keep the cell alive; a plain pointer avoids that.
        QVMineAddTap(*headImageView_, [this] { tapHeadAction(); });
    }
    return headImageView_;
}

const std::shared_ptr<JQButton>& QVMineInfoCell::settingBtn() {
    if (!settingBtn_) {
        settingBtn_ = std::make_shared<JQButton>();
        settingBtn_->setImage(QVMineImageNamed("mine_setting_ic"), UIControlStateNormal);
        settingBtn_->setAccessibilityLabel("mine_setting");
        settingBtn_->addActionForControlEvents([this](UIControl&) { tapSettingAction(); }, UIControlEventTouchUpInside);
        contentView()->addSubview(settingBtn_);
        KVLayout::make(settingBtn_, [&](KVConstraintMaker& m) {
            m.top.equalTo(KVLayout::top(headImageView()));
            m.right.equalToSuperview().offset(-15);
            m.size.equalTo(CGSizeMake(27, 27));
        });
    }
    return settingBtn_;
}

const std::shared_ptr<UIView>& QVMineInfoCell::middleBgView() {
    if (!middleBgView_) {
        middleBgView_ = std::make_shared<UIView>();
        middleBgView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::clear));
        contentView()->addSubview(middleBgView_);
        KVLayout::make(middleBgView_, [&](KVConstraintMaker& m) {
            m.centerY.equalTo(KVLayout::centerY(headImageView()));
            m.left.equalTo(KVLayout::right(headImageView())).offset(10);
            // The block spans to the button, so its whole width takes the tap.
            m.right.equalTo(KVLayout::left(settingBtn())).offset(-10);
            // Name height, gap and status height. The labels fill the block from top to bottom
            // with these same numbers (30 in nameLabel, 2 and 15 in layoutAuthorization), so they
            // must agree.
            m.height.equalTo(30 + 2 + 15);
        });
        QVMineAddTap(*middleBgView_, [this] { tapMiddleAction(); });
    }
    return middleBgView_;
}

const std::shared_ptr<UILabel>& QVMineInfoCell::nameLabel() {
    if (!nameLabel_) {
        nameLabel_ = std::make_shared<UILabel>();
        nameLabel_->setTextAlignment(NSTextAlignmentLeft);
        nameLabel_->setTextColor(UIColor_colorWithHexString("C89F4E", 1));
        nameLabel_->setFont(UIFont::boldSystemFontOfSize(20));
        middleBgView()->addSubview(nameLabel_);
        KVLayout::make(nameLabel_, [&](KVConstraintMaker& m) {
            m.top.left().equalToSuperview();
            m.right.lessThanOrEqualToSuperview();
            m.height.equalTo(30);
        });
    }
    return nameLabel_;
}

const std::shared_ptr<UILabel>& QVMineInfoCell::authorizationLabel() {
    if (!authorizationLabel_) {
        authorizationLabel_ = std::make_shared<UILabel>();
        authorizationLabel_->setTextAlignment(NSTextAlignmentCenter);
        const UIColor red = JQStylePaletteColor(&JQStyleConfiguration::red);
        authorizationLabel_->setTextColor(red);
        authorizationLabel_->layer()->setBorderColor(red.CGColor());
        authorizationLabel_->setFont(UIFont::systemFontOfSize(10));
        authorizationLabel_->setClipsToBounds(true);
        middleBgView()->addSubview(authorizationLabel_);
        // Starts without the fixed width, matching the initial false of hasWidthConstraint_.
        layoutAuthorization(false);
    }
    return authorizationLabel_;
}

const std::shared_ptr<UIImageView>& QVMineInfoCell::authorizationArrowView() {
    if (!authorizationArrowView_) {
        authorizationArrowView_ = std::make_shared<UIImageView>(QVMineImageNamed("mine_red_arrow_ic"));
        middleBgView()->addSubview(authorizationArrowView_);
        KVLayout::make(authorizationArrowView_, [&](KVConstraintMaker& m) {
            m.left.equalTo(KVLayout::right(authorizationLabel())).offset(1);
            m.centerY.equalTo(KVLayout::centerY(authorizationLabel()));
            m.size.equalTo(CGSizeMake(kArrowSide, kArrowSide));
        });
    }
    return authorizationArrowView_;
}

// Uses the field and not the getter, because the getter calls this while building the label; the
// label must already exist and be inside the block.
void QVMineInfoCell::layoutAuthorization(bool fixedWidth) {
    // Remade rather than added to: the fixed width is never installed twice.
    KVLayout::remake(authorizationLabel_, [&](KVConstraintMaker& m) {
        m.top.equalTo(KVLayout::bottom(nameLabel())).offset(2);
        m.left.equalToSuperview();
        // Keeps room for the arrow and its 1-point gap. In a block 200 wide the label ends at 191
        // at most, and the arrow then takes 192 to 200.
        m.right.lessThanOrEqualToSuperview().offset(-(kArrowSide + 1));
        m.height.equalTo(15);
        m.bottom.equalToSuperview();
        if (fixedWidth) m.width.equalTo(kVerifiedStatusWidth);
    });
    // Records which set is installed, so setViewModel remakes the constraints only when the status
    // changes between verified and unverified.
    hasWidthConstraint_ = fixedWidth;
}

// A null or foreign model is stored but draws nothing: earlier content stays on screen, while taps
// find no header model and do nothing.
void QVMineInfoCell::setViewModel(const QVMineCellModelPtr& model) {
    QVMineCell::setViewModel(model);
    auto info = infoModel();
    if (!info) return;
    // Asked for first so that the picture is added beneath the other views; added later, it would
    // cover them and, since it accepts touches, take their taps.
    bgImageView()->setUserInteractionEnabled(true);
    jq_setImageWithURL(headImageView(), JQWebImageURL(info->avatarUrl()), QVMineImageNamed("mine_default_avatar"));
    settingBtn();
    nameLabel()->setText(info->name());
    authorizationLabel()->setAttributedText(info->authorizedAttributedDescription());
    authorizationArrowView()->setHidden(info->isAuthorized());
    if (info->isAuthorized()) {
        // The field can be used directly because the getter was called just above. The verified
        // status is drawn as a bordered box of fixed width; the other branch undoes both for a
        // cell that showed a verified user before.
        authorizationLabel_->layer()->setBorderWidth(1);
        if (!hasWidthConstraint_) layoutAuthorization(true);
    } else {
        if (hasWidthConstraint_) layoutAuthorization(false);
        authorizationLabel_->layer()->setBorderWidth(0);
    }
    setNeedsLayout();
    // The flag lives on the model, so it holds even when another cell shows the same model.
    if (!info->exposed) {
        QVMineStatistics::recordEvent("show_mine_set");
        info->exposed = true;
    }
}

void QVMineInfoCell::tapHeadAction() {
    auto info = infoModel();
    if (info && info->isAuthorized()) JQRouter::instance()->pushViewControllerByUrl(info->jumpUrl());
}

void QVMineInfoCell::tapMiddleAction() {
    if (auto info = infoModel()) JQRouter::instance()->pushViewControllerByUrl(info->jumpUrl());
}

void QVMineInfoCell::tapSettingAction() {
    auto info = infoModel();
    if (!info) return;
    // The settings page receives the header's jumpUrl as well, so both parameters come from the
    // same model that was read above.
    JQRouter::instance()->pushViewControllerByUrl(
        info->settingUrl(), {{"rightTitleForUserInfo", info->isAuthorized() ? "" : info->authorizedDescription()},
                             {"jumpUrlForUserInfo", info->jumpUrl()}});
    QVMineStatistics::recordEvent("click_mine_set");
}
