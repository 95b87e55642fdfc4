#include "QVReservation/Records/QVReservationListCells.h"

#include <algorithm>

#include "Foundation/NSString.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVReservation/Common/QVReservationUI.h"

OBJC_REGISTER(QVReservationTableView);
OBJC_REGISTER(QVReservationTableViewCell);
OBJC_REGISTER(QVReservationLoadMoreTableViewCell);
OBJC_REGISTER(QVReservationListEmptyView);
OBJC_REGISTER(QVReservationListErrorTipsView);

using namespace qvreservation;

namespace {

std::shared_ptr<UILabel> styled(const std::string& code) {
    auto label = std::make_shared<UILabel>();
    JQStyleSpec::setLabelStyleWithCodeText(label, code, "");
    return label;
}

CGFloat fittingWidth(const std::shared_ptr<UILabel>& label, CGFloat maxWidth) {
    return std::min(label->sizeThatFits(CGSizeMake(maxWidth, 1000)).width, maxWidth);
}

// A gray "点击查看更多" button with the arrow to the right of its title.
std::shared_ptr<UIButton> moreButton(CGRect frame, const std::string& title) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(frame);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    button->setTitleColor(JQStylePaletteColor(&JQStyleConfiguration::gray2), UIControlStateNormal);
    button->setTitle(title, UIControlStateNormal);
    auto arrow = JQStyleSpec::getImageWithName("reservation_more_arrow");
    button->setImage(arrow, UIControlStateNormal);
    const CGFloat imageWidth = arrow ? arrow->size().width : 0;
    const CGFloat titleWidth = button->titleLabel()->sizeThatFits(CGSizeMake(1000, 100)).width;
    button->setTitleEdgeInsets(UIEdgeInsetsMake(0, -imageWidth, 0, imageWidth));
    button->setImageEdgeInsets(UIEdgeInsetsMake(0, titleWidth, 0, -titleWidth));
    return button;
}

}  // namespace

// ---------------------------------------------------------------- record card

QVReservationTableViewCell::QVReservationTableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {}

void QVReservationTableViewCell::build() {
    if (contentBackView_) return;
    const CGFloat W = screenWidth() - 30;
    contentBackView_ = std::make_shared<UIView>(CGRectMake(15, 12, W, 165));
    contentBackView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    contentBackView_->layer()->setCornerRadius(12);
    contentBackView_->setClipsToBounds(true);
    addSubview(contentBackView_);
    timeLabel_ = styled("16_black_bold");
    timeLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
    descLabel_ = std::make_shared<UILabel>();
    descLabel_->setFont(UIFont::systemFontOfSize(10));
    descLabel_->setTextColor(UIColor::whiteColor());
    descLabel_->setBackgroundColor(UIColor_colorWithHexString("#CF2D26", 1));
    descLabel_->layer()->setCornerRadius(2);
    descLabel_->setClipsToBounds(true);
    descLabel_->setTextAlignment(NSTextAlignmentCenter);
    statusLabel_ = std::make_shared<UILabel>();
    statusLabel_->setFont(UIFont::systemFontOfSize(15));
    statusLabel_->setTextAlignment(NSTextAlignmentRight);
    titleLabel_ = styled("16_black_regular");
    titleLabel_->setNumberOfLines(0);
    coverImageView_ = std::make_shared<UIImageView>(CGRectMake(12, 59, 88, 90));
    priceLabel_ = styled("16_black_bold");
    signImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("xsign"));
    countLabel_ = styled("16_black_bold");
    for (const auto& v : std::initializer_list<std::shared_ptr<UIView>>{
             timeLabel_, descLabel_, statusLabel_, titleLabel_, coverImageView_, priceLabel_, signImageView_, countLabel_})
        contentBackView_->addSubview(v);
}

void QVReservationTableViewCell::updateItemInfo(const std::shared_ptr<QVReserveListItemModel>& model) {
    if (!model) return;
    setTitle(model->itemName.value_or(""), model->statusText(), model->timeText(), model->priceText(),
             model->tagSessionName(), NSStringFormat("%ld", static_cast<long>(model->count)), model->itemPicUrl);
    statusLabel_->setTextColor(statusLabelColorWithStatus(model->status));
}

UIColor QVReservationTableViewCell::statusLabelColorWithStatus(int64_t status) {
    if (status == 0) return JQStylePaletteColor(&JQStyleConfiguration::gold);
    if (status == 2 || status == 3) return JQStylePaletteColor(&JQStyleConfiguration::brand);
    return UIColor_colorWithHexAlphaColor("999999");
}

void QVReservationTableViewCell::setTitle(const std::string& title, const std::string& status,
                                          const std::string& timeString, const std::string& price,
                                          const std::string& desc, const std::string& count,
                                          const std::optional<std::string>& imageUrl) {
    build();
    const CGFloat W = screenWidth() - 30;
    timeLabel_->setText(timeString);
    timeLabel_->setFrame(CGRectMake(15, 12, fittingWidth(timeLabel_, W - 108), 22.5));
    descLabel_->setText(desc);
    descLabel_->setHidden(desc.empty());
    descLabel_->setFrame(CGRectMake(CGRectGetMaxX(timeLabel_->frame()) + 8, 15,
                                    std::min(fittingWidth(descLabel_, 70), CGFloat(70)) + 4, 18));
    statusLabel_->setText(status);
    const CGFloat statusWidth = fittingWidth(statusLabel_, W - 108);
    statusLabel_->setFrame(CGRectMake(W - 10 - statusWidth, 11, statusWidth, 22));
    titleLabel_->setText(title);
    const CGFloat titleHeight = titleLabel_->sizeThatFits(CGSizeMake(W - 108, 1000)).height > 30 ? 48 : 22.5;
    titleLabel_->setFrame(CGRectMake(108, 64, W - 108, titleHeight));
    coverURL_ = imageUrl;
    jq_setImageWithURL(coverImageView_, imageUrl.value_or(""));
    priceLabel_->setText(price);
    priceLabel_->setFrame(CGRectMake(108, 122, W - 148, 23));
    signImageView_->setFrame(CGRectMake(W - 32, 132, 6, 6));
    countLabel_->setText(count);
    countLabel_->setFrame(CGRectMake(W - 25, 122, 22, 22.5));
}

void QVReservationTableViewCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
}

// ---------------------------------------------------------------- load more

QVReservationLoadMoreTableViewCell::QVReservationLoadMoreTableViewCell(UITableViewCellStyle style,
                                                                       std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
}

void QVReservationLoadMoreTableViewCell::setupUIWithTitle(const std::string& title, std::function<void()> callback) {
    loadMoreClickedBlock_ = std::move(callback);
    if (!loadMoreButton_) {
        loadMoreButton_ = moreButton(CGRectMake(50, 22.5, screenWidth() - 100, 20), title);
        std::weak_ptr<QVReservationLoadMoreTableViewCell> weakSelf = self_as<QVReservationLoadMoreTableViewCell>();
        loadMoreButton_->addActionForControlEvents(
            [weakSelf](UIControl&) {
                if (auto self = weakSelf.lock()) self->loadMoreClicked();
            },
            UIControlEventTouchUpInside);
        contentView()->addSubview(loadMoreButton_);
    }
    loadMoreButton_->setEnabled(true);
    loadMoreButton_->setTitle(title, UIControlStateNormal);
}

void QVReservationLoadMoreTableViewCell::loadMoreClicked() {
    // One ask per tap: the button stays off until the row is configured again.
    loadMoreButton_->setEnabled(false);
    if (loadMoreClickedBlock_) loadMoreClickedBlock_();
}

// ---------------------------------------------------------------- empty and failure states

QVReservationListEmptyView::QVReservationListEmptyView(CGRect frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
}

void QVReservationListEmptyView::setupUIWithTitle(const std::string& title, bool hasMore,
                                                  std::function<void()> moreClickedCallback) {
    loadMoreCallback_ = std::move(moreClickedCallback);
    const CGFloat width = screenWidth();
    if (!emptyImageView_) {
        emptyImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("empty_icon_order"));
        emptyImageView_->setFrame(CGRectMake(width / 2 - 62, 0, 124, 124));
        addSubview(emptyImageView_);
    }
    if (!titleLabel_) {
        titleLabel_ = styled("20_black_light");
        titleLabel_->setText(title);
        titleLabel_->sizeToFit();
        const CGFloat w = titleLabel_->frame().size.width;
        titleLabel_->setFrame(CGRectMake((width - w) / 2, 142, w, 30));
        addSubview(titleLabel_);
    }
    if (loadMoreButton_) loadMoreButton_->removeFromSuperview();
    loadMoreButton_.reset();
    if (!hasMore) return;
    loadMoreButton_ = moreButton(CGRectMake(width / 2 - 80, 180, 160, 20), "点击查看更多");
    std::weak_ptr<QVReservationListEmptyView> weakSelf = self_as<QVReservationListEmptyView>();
    loadMoreButton_->addActionForControlEvents(
        [weakSelf](UIControl& control) {
            auto self = weakSelf.lock();
            if (!self) return;
            control.setEnabled(false);
            if (self->loadMoreCallback_) self->loadMoreCallback_();
        },
        UIControlEventTouchUpInside);
    addSubview(loadMoreButton_);
}

void QVReservationListErrorTipsView::showErrorView() {
    const CGFloat width = screenWidth();
    if (!errorImageView_) {
        errorImageView_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("empty_icon_order"));
        errorImageView_->setFrame(CGRectMake((width - 124) / 2, 0, 124, 124));
        addSubview(errorImageView_);
    }
    if (!tipsLabel_) {
        tipsLabel_ = styled("20_black_light");
        tipsLabel_->setText("暂无申购单");
        tipsLabel_->sizeToFit();
        const CGFloat w = tipsLabel_->frame().size.width;
        tipsLabel_->setFrame(CGRectMake((width - w) / 2, 142, w, 30));
        addSubview(tipsLabel_);
    }
}
