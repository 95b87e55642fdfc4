/*
 * Shows one media of a card as the row's picture, and registers the subclass that differs only in
 * its margins. The static functions work out a row's height from margins and media, while
 * layoutSubviews insets the picture by the virtual margins(), so a subclass must change both
 * alike. Height, display and tap pick the media by the same localMediaIndex.
 */
#include "QVHome/Cells/QVHomePicCell.h"

#include <cmath>

#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/Loader/UIImageView+KVWebCache.h"
#include "QVHome/Cells/QVHomeCellSupport.h"
#include "QVHome/Cells/QVHomeOtherPicCell.h"
#include "QVHome/Cells/QVHomeStatistics.h"

OBJC_REGISTER(QVHomePicCell);
OBJC_REGISTER(QVHomeOtherPicCell);

using namespace QVHomeCellSupport;

QVHomePicCell::QVHomePicCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : QVHomeBaseCell(style, std::move(reuseIdentifier)) {
    pic_ = std::make_shared<UIImageView>();
    contentView()->addSubview(pic_);
    addTapActionWithBlock(contentView(), [this](UIGestureRecognizer&) { tap(); });
}

UIEdgeInsets QVHomePicCell::margins() const { return {topMargin(), leftMargin(), bottomMargin(), rightMargin()}; }

// On a 375-wide screen with side margins of 22 the picture is 331 wide; if it is 200 high at that
// width, the row is 200, or 216 with a top margin of 16.
CGFloat QVHomePicCell::heightWithMargins(const QVHomePageCardModelPtr& model, UIEdgeInsets m) {
    CGFloat picture = 0;
    if (model) {
        if (auto media = elementAt(model->mediaUrls, model->localMediaIndex)) {
            picture = media->heightWithWidth(screenWidth() - m.left - m.right);
            if (!std::isfinite(picture) || picture < 0) picture = 0;
        }
    }
    return picture + m.top + m.bottom;
}

CGFloat QVHomePicCell::cellHeightWithModel(const QVHomePageCardModelPtr& model) {
    return heightWithMargins(model, {topMargin(), leftMargin(), bottomMargin(), rightMargin()});
}

QVHomePageMediaModelPtr QVHomePicCell::media() const {
    return model_ ? elementAt(model_->mediaUrls, model_->localMediaIndex) : nullptr;
}

void QVHomePicCell::setModel(const QVHomePageRowModelPtr& model) {
    // A row of another type casts to null, which leaves an empty source and a tap that does
    // nothing.
    model_ = std::dynamic_pointer_cast<QVHomePageCardModel>(model);
    const auto shown = media();
    const std::string source = shown ? shown->pictureUrl : "";
    if (!source.empty() && !isRemote(source) && source.starts_with("home_gif")) {
        // The app's own animation; without such a file nothing is loaded.
        if (!setResourceGIF(pic_, source)) {
            // Cancelled first, so that a load begun for an earlier card can't fill the view after
            // it is cleared.
            kv_cancelCurrentImageLoad(pic_);
            pic_->setImage(nullptr);
        }
    } else {
        setPicture(pic_, source);
    }
    setNeedsLayout();
}

void QVHomePicCell::tap() {
    const auto shown = media();
    if (!shown || !open(shown->jumpUrl)) return;
    QVHomeStatistics::recordNTK("click_homepage_purchase",
                                {{"name", model_->title}, {"contentid", shown->jumpUrl}});
}

void QVHomePicCell::layoutSubviews() {
    QVHomeBaseCell::layoutSubviews();
    const UIEdgeInsets m = margins();
    const CGRect b = contentView()->bounds();
    // While the content view has no size, 0 - 22 - 22 would give a width of -44; the floor of 0
    // prevents that.
    pic_->setFrame(CGRectMake(m.left, m.top, std::max<CGFloat>(0, b.size.width - m.left - m.right),
                              std::max<CGFloat>(0, b.size.height - m.top - m.bottom)));
}
