// The reservation card as a table row: the reservation header and, 16 below
// it, the card's pictures stacked 15 apart at w − 45 wide. A picture opens
// its jumpUrl; a reservation picture (media type 2) without one opens the
// reservation entrance; any other picture without one opens nothing.
//
// Row height: 49 + the picture stack + 32.5 + 16. A picture whose aspect
// ratio is zero, missing or not finite has no height of its own and takes no
// room in the stack (its gap stays), rather than an infinite height.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVHome/Cells/QVHomePageReservationHeaderView.h"
#include "QVHome/Data/QVHomePageCardModel.h"
#include "UIKit/UIImageView.h"

class QVHomePageCell : public JQTableViewCell {
    OBJC_CLASS(QVHomePageCell, JQTableViewCell)
public:
    QVHomePageCell() : QVHomePageCell(UITableViewCellStyle::Default, "") {}
    QVHomePageCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeightWith(const QVHomePageCardModelPtr& model);
    static CGFloat calContentImageTotalHeight(const QVHomePageCardModelPtr& model);

    // Shows the card; the card already shown changes nothing.
    void update(const QVHomePageCardModelPtr& model);
    // Rebuilds the pictures from the card's media.
    void addContentImageView();
    std::shared_ptr<UIImageView> createImageV(const std::string& imageName, const std::string& urlStr,
                                              const std::string& schemeUrl, int64_t type);

    const QVHomePageCardModelPtr& model() const { return model_; }
    const std::shared_ptr<QVHomePageReservationHeaderView>& reserveHeaderView();
    const std::shared_ptr<UIView>& contentImageVBgView();
    const std::vector<std::shared_ptr<UIImageView>>& imgs() const { return imgs_; }
    void layoutSubviews() override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<QVHomePageReservationHeaderView> reserveHeaderView_;
    std::shared_ptr<UIView> contentImageVBgView_;
    std::vector<std::shared_ptr<UIImageView>> imgs_;
};
