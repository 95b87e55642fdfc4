// Row type 0, the feed's top banner: a carousel of the card's pictures,
// edge to edge and w × 467/375 high, stepping every 5 s; a "2/4" page count
// at its lower right; and along its bottom a white band with curved upper
// corners on which the next rows seem to begin. Each page change exposes
// the page's media once ("show_homepage_banner"); a tap opens the page's
// media and records "click_homepage_banner". Pages stay bound to their own
// media when some media have no picture (QVHomeBannerRow). A card without
// pictures shows no page and no count.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBannerRow.h"
#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UILabel.h"

class QVHomeTopBannerCell : public QVHomeBaseCell, public QVHomeBannerRow {
    OBJC_CLASS(QVHomeTopBannerCell, QVHomeBaseCell)
public:
    QVHomeTopBannerCell() : QVHomeTopBannerCell(UITableViewCellStyle::Default, "") {}
    QVHomeTopBannerCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeight();

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }

    const std::shared_ptr<UILabel>& pageProgress() const { return pageProgress_; }
    const std::shared_ptr<UIView>& whiteBand() const { return whiteBand_; }
    void layoutSubviews() override;

protected:
    void showPage(long page) override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UILabel> pageProgress_;
    std::shared_ptr<UIView> whiteBand_;
};
