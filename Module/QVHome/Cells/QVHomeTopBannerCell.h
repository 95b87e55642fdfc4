// Row type 0, the feed's top banner: a carousel of the card's pictures,
// edge to edge and w × 467/375 high, stepping every 5 s; a "2/4" page count
// at its lower right; and along its bottom a white band with curved upper
// corners on which the next rows seem to begin. Each page change exposes
// the page's media once ("show_homepage_banner"); a tap opens the page's
// media and records "click_homepage_banner". Pages stay bound to their own
// media when some media have no picture (QVHomeBannerPages). A card without
// pictures shows no page and no count.
#pragma once

#include <memory>

#include "JQUI/Carousel/JQQVBannerProtocol.h"
#include "QVHome/Banner/QVBannerView.h"
#include "QVHome/Cells/QVHomeBannerPages.h"
#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UILabel.h"

class QVHomeTopBannerCell : public QVHomeBaseCell, public JQQVBannerProtocol {
    OBJC_CLASS(QVHomeTopBannerCell, QVHomeBaseCell)
public:
    QVHomeTopBannerCell() : QVHomeTopBannerCell(UITableViewCellStyle::Default, "") {}
    QVHomeTopBannerCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeight();

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }
    const QVHomeBannerPages& pages() const { return pages_; }

    // The banner's messages.
    bool respondsToDidSelectItemAtIndex() const override { return true; }
    void adViewDidSelectItemAtIndex(JQAdView& adView, long index) override;
    bool respondsToDidScrollAtIndex() const override { return true; }
    void adViewDidScrollAtIndex(JQAdView& adView, long index) override;

    const std::shared_ptr<QVBannerView>& banner() const { return banner_; }
    const std::shared_ptr<UILabel>& pageProgress() const { return pageProgress_; }
    const std::shared_ptr<UIView>& whiteBand() const { return whiteBand_; }
    void layoutSubviews() override;

private:
    void pageChanged(long page);
    QVHomePageCardModelPtr model_;
    QVHomeBannerPages pages_;
    std::shared_ptr<QVBannerView> banner_;
    std::shared_ptr<UILabel> pageProgress_;
    std::shared_ptr<UIView> whiteBand_;
};
