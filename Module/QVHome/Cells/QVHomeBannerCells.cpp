// The two banner rows. Both make their banner without pages (so its own
// dots stay hidden) and fill it on every setModel, also when the same card
// comes back into view.
#include "JQStyle/UILabel+StyleSpec.h"
#include "QVHome/Cells/QVHomeCellSupport.h"
#include "QVHome/Cells/QVHomeDotBannerCell.h"
#include "QVHome/Cells/QVHomeTopBannerCell.h"

OBJC_REGISTER(QVHomeTopBannerCell);
OBJC_REGISTER(QVHomeDotBannerCell);

using namespace QVHomeCellSupport;

// ---------------------------------------------------------------- shared

QVHomeBannerRow::QVHomeBannerRow(std::shared_ptr<QVBannerView> banner, std::string showEvent, std::string clickEvent)
    : banner_(std::move(banner)), showEvent_(std::move(showEvent)), clickEvent_(std::move(clickEvent)) {}

void QVHomeBannerRow::fillBanner(const QVHomePageCardModelPtr& card, const std::shared_ptr<JQQVBannerProtocol>& self) {
    if (!banner_->delegate()) banner_->setDelegate(self);
    pages_.reload(card);
    banner_->setImages(pages_.images());
    pageChanged(banner_->swipeView() ? banner_->swipeView()->currentItemIndex() : 0);
    banner_->startAutoScroll();
}

void QVHomeBannerRow::pageChanged(long page) {
    showPage(page);
    pages_.expose(page, showEvent_);
}

void QVHomeBannerRow::adViewDidScrollAtIndex(JQAdView&, long index) { pageChanged(index); }

void QVHomeBannerRow::adViewDidSelectItemAtIndex(JQAdView&, long index) { pages_.tap(index, clickEvent_); }

// ---------------------------------------------------------------- top banner

CGFloat QVHomeTopBannerCell::cellHeight() { return screenWidth() * 467 / 375; }

QVHomeTopBannerCell::QVHomeTopBannerCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)),
      QVHomeBannerRow(std::make_shared<QVBannerView>(std::vector<std::string>{}, CGSizeMake(screenWidth(), cellHeight()),
                                                     UIEdgeInsets{}, 0.3f, 5.0f),
                      "show_homepage_banner", "click_homepage_banner") {
    setClipsToBounds(true);
    contentView()->setClipsToBounds(true);
    contentView()->addSubview(banner());
    pageProgress_ = std::make_shared<UILabel>();
    setStyleCode(pageProgress_, "12_white_bold");
    pageProgress_->setTextAlignment(NSTextAlignmentCenter);
    pageProgress_->setBackgroundColor(UIColor::colorWithRed(18 / 255.0, 22 / 255.0, 28 / 255.0, 0.6));
    pageProgress_->layer()->setCornerRadius(4);
    pageProgress_->setClipsToBounds(true);
    pageProgress_->setHidden(true);
    contentView()->addSubview(pageProgress_);
    whiteBand_ = std::make_shared<UIView>();
    whiteBand_->setBackgroundColor(UIColor::whiteColor());
    whiteBand_->layer()->setCornerRadius(20);
    whiteBand_->setClipsToBounds(true);
    contentView()->addSubview(whiteBand_);
}

void QVHomeTopBannerCell::setModel(const QVHomePageRowModelPtr& model) {
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    fillBanner(model_, std::dynamic_pointer_cast<JQQVBannerProtocol>(shared_from_this()));
}

void QVHomeTopBannerCell::showPage(long page) {
    const long count = static_cast<long>(pages().count());
    pageProgress_->setHidden(count == 0);
    pageProgress_->setText(count == 0 ? "" : std::to_string(page + 1) + "/" + std::to_string(count));
}

void QVHomeTopBannerCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    banner()->setFrame(b);
    pageProgress_->setFrame(CGRectMake(b.size.width - 19 - 29, b.size.height - 54 - 18, 29, 18));
    whiteBand_->setFrame(CGRectMake(0, b.size.height + 20 - 40, b.size.width, 40));
}

// ---------------------------------------------------------------- banner with dots

CGFloat QVHomeDotBannerCell::bannerHeight() { return (screenWidth() - 44) * 13 / 15; }

QVHomeDotBannerCell::QVHomeDotBannerCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)),
      QVHomeBannerRow(std::make_shared<QVBannerView>(std::vector<std::string>{}, CGSizeMake(screenWidth(), bannerHeight()),
                                                     UIEdgeInsets{0, 22, 0, 22}, 0.3f, 5.0f),
                      "show_homepage_news", "click_homepage_news") {
    contentView()->addSubview(banner());
    page_ = std::make_shared<QVEllipsePageControl>(CGRectZero);
    contentView()->addSubview(page_);
}

void QVHomeDotBannerCell::setModel(const QVHomePageRowModelPtr& model) {
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    fillBanner(model_, std::dynamic_pointer_cast<JQQVBannerProtocol>(shared_from_this()));
}

void QVHomeDotBannerCell::showPage(long page) {
    page_->setNumberOfPages(static_cast<long>(pages().count()));
    page_->setCurrentPage(page);
}

void QVHomeDotBannerCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    banner()->setFrame(CGRectMake(0, 0, b.size.width, bannerHeight()));
    page_->setFrame(CGRectMake(CGRectGetMidX(b) - 14, bannerHeight() + 17, 0, 3));
}
