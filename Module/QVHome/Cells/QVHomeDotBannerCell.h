// Row type 7, the banner with dots: a carousel of the card's pictures inset
// 22 from both sides in the ratio 15:13, stepping every 5 s, and under it
// the pill-bar page indicator, drawn from 14 left of the row's centre to
// the right. Each page change moves the indicator and exposes the page's
// media once ("show_homepage_news"); a tap opens the page's media and
// records "click_homepage_news". Pages stay bound to their own media when
// some media have no picture (QVHomeBannerPages).
#pragma once

#include <memory>

#include "JQUI/Carousel/JQQVBannerProtocol.h"
#include "QVEllipsePageControl/QVEllipsePageControl.h"
#include "QVHome/Banner/QVBannerView.h"
#include "QVHome/Cells/QVHomeBannerPages.h"
#include "QVHome/Cells/QVHomeBaseCell.h"

class QVHomeDotBannerCell : public QVHomeBaseCell, public JQQVBannerProtocol {
    OBJC_CLASS(QVHomeDotBannerCell, QVHomeBaseCell)
public:
    QVHomeDotBannerCell() : QVHomeDotBannerCell(UITableViewCellStyle::Default, "") {}
    QVHomeDotBannerCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat bannerHeight();
    static CGFloat cellHeight() { return bannerHeight() + 17 + 3; }

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }
    const QVHomeBannerPages& pages() const { return pages_; }

    bool respondsToDidSelectItemAtIndex() const override { return true; }
    void adViewDidSelectItemAtIndex(JQAdView& adView, long index) override;
    bool respondsToDidScrollAtIndex() const override { return true; }
    void adViewDidScrollAtIndex(JQAdView& adView, long index) override;

    const std::shared_ptr<QVBannerView>& banner() const { return banner_; }
    const std::shared_ptr<QVEllipsePageControl>& page() const { return page_; }
    void layoutSubviews() override;

private:
    void pageChanged(long page);
    QVHomePageCardModelPtr model_;
    QVHomeBannerPages pages_;
    std::shared_ptr<QVBannerView> banner_;
    std::shared_ptr<QVEllipsePageControl> page_;
};
