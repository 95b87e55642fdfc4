// Row type 7, the banner with dots: a carousel of the card's pictures inset
// 22 from both sides in the ratio 15:13, stepping every 5 s, and under it
// the pill-bar page indicator, drawn from 14 left of the row's centre to
// the right. Each page change moves the indicator and exposes the page's
// media once ("show_homepage_news"); a tap opens the page's media and
// records "click_homepage_news". Pages stay bound to their own media when
// some media have no picture (QVHomeBannerRow).
#pragma once

#include <memory>

#include "QVEllipsePageControl/QVEllipsePageControl.h"
#include "QVHome/Cells/QVHomeBannerRow.h"
#include "QVHome/Cells/QVHomeBaseCell.h"

class QVHomeDotBannerCell : public QVHomeBaseCell, public QVHomeBannerRow {
    OBJC_CLASS(QVHomeDotBannerCell, QVHomeBaseCell)
public:
    QVHomeDotBannerCell() : QVHomeDotBannerCell(UITableViewCellStyle::Default, "") {}
    QVHomeDotBannerCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat bannerHeight();
    static CGFloat cellHeight() { return bannerHeight() + 17 + 3; }

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }

    const std::shared_ptr<QVEllipsePageControl>& page() const { return page_; }
    void layoutSubviews() override;

protected:
    void showPage(long page) override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<QVEllipsePageControl> page_;
};
