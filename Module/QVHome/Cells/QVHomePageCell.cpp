/*
 * Draws one reservation card as a table row: a fixed-height header on top and a column of tappable
 * pictures beneath it. The static height functions and the view code share cardPictureHeight, so
 * the height given for a row and the frames set here agree. A new card goes to the header and
 * rebuilds the pictures, which get their frames at once inside their container; layoutSubviews
 * then places the header and that container.
 */
#include "QVHome/Cells/QVHomePageCell.h"

#include <cmath>

#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVHome/Cells/QVHomeCellSupport.h"

OBJC_REGISTER(QVHomePageCell);

using namespace QVHomeCellSupport;

namespace {
constexpr CGFloat kCardSide = 22.5;
constexpr CGFloat kCardGap = 15;
constexpr CGFloat kAreaTop = 16;
CGFloat cardPictureWidth() { return screenWidth() - 2 * kCardSide; }
// Heights that are zero, negative, infinite or NaN become 0, since one such value would spoil the
// row's total and the position of each later picture.
CGFloat cardPictureHeight(const QVHomePageMediaModelPtr& media) {
    if (!media) return 0;
    const double height = media->heightWithWidth(cardPictureWidth());
    return std::isfinite(height) && height > 0 ? height : 0;
}
}  // namespace

QVHomePageCell::QVHomePageCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    contentView()->addSubview(reserveHeaderView());
    contentView()->addSubview(contentImageVBgView());
}

const std::shared_ptr<QVHomePageReservationHeaderView>& QVHomePageCell::reserveHeaderView() {
    if (!reserveHeaderView_)
        reserveHeaderView_ = std::make_shared<QVHomePageReservationHeaderView>(
            CGRectMake(0, 0, screenWidth(), QVHomePageReservationHeaderView::viewHeight()));
    return reserveHeaderView_;
}

const std::shared_ptr<UIView>& QVHomePageCell::contentImageVBgView() {
    if (!contentImageVBgView_) contentImageVBgView_ = std::make_shared<UIView>();
    return contentImageVBgView_;
}

// An empty list returns before size() - 1, which on an unsigned 0 would wrap to a huge gap count.
// Two pictures 200 and 100 high give 15 + 300 = 315.
CGFloat QVHomePageCell::calContentImageTotalHeight(const QVHomePageCardModelPtr& model) {
    if (!model || model->mediaUrls.empty()) return 0;
    CGFloat total = kCardGap * static_cast<CGFloat>(model->mediaUrls.size() - 1);
    for (const auto& media : model->mediaUrls) total += cardPictureHeight(media);
    return total;
}

// The 16 is kAreaTop above the pictures, which leaves 32.5 clear below them: a stack of 315 gives
// 49 + 315 + 32.5 + 16 = 412.5.
CGFloat QVHomePageCell::cellHeightWith(const QVHomePageCardModelPtr& model) {
    return QVHomePageReservationHeaderView::viewHeight() + calContentImageTotalHeight(model) + 32.5 + 16;
}

void QVHomePageCell::update(const QVHomePageCardModelPtr& model) {
    // Cards are compared by pointer, so changes made inside the card already shown don't redraw
    // it.
    if (model == model_) return;
    model_ = model;
    reserveHeaderView()->update(model_);
    addContentImageView();
}

void QVHomePageCell::addContentImageView() {
    for (const auto& view : imgs_) view->removeFromSuperview();
    imgs_.clear();
    if (!model_) return;
    CGFloat y = 0;
    for (const auto& media : model_->mediaUrls) {
        // A null media still gets an empty view of no height, which keeps imgs_ in step with
        // mediaUrls index by index.
        auto view = media ? createImageV(media->localImageName, media->pictureUrl, media->jumpUrl, media->type)
                          : createImageV("", "", "", 0);
        const CGFloat height = cardPictureHeight(media);
        view->setFrame(CGRectMake(0, y, cardPictureWidth(), height));
        contentImageVBgView()->addSubview(view);
        imgs_.push_back(view);
        y += height + kCardGap;
    }
    setNeedsLayout();
}

std::shared_ptr<UIImageView> QVHomePageCell::createImageV(const std::string& imageName, const std::string& urlStr,
                                                          const std::string& schemeUrl, int64_t type) {
    auto view = std::make_shared<UIImageView>();
    // Image views ignore touches by default, so the tap added below would not fire without this.
    view->setUserInteractionEnabled(true);
    view->setContentMode(UIViewContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    // The grey placeholder is preset first, so that it also shows while this
    // picture loads.
    jq_setDefaultWithGrayPlaceHolder(view);
    if (!urlStr.empty()) jq_setImageWithURL(view, urlStr);
    else if (!imageName.empty()) view->setImage(JQStyleSpec::getImageWithName(imageName));
    // The block copies the target and the type, so it needs neither the cell nor the media when it
    // runs.
    addTapActionWithBlock(view, [schemeUrl, type](UIGestureRecognizer&) {
        if (open(schemeUrl)) return;
        if (type == 2) open("zuderezado://reservationentrance");
    });
    return view;
}

void QVHomePageCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGFloat headerHeight = QVHomePageReservationHeaderView::viewHeight();
    reserveHeaderView()->setFrame(CGRectMake(0, 0, screenWidth(), headerHeight));
    contentImageVBgView()->setFrame(
        CGRectMake(kCardSide, headerHeight + kAreaTop, cardPictureWidth(), calContentImageTotalHeight(model_)));
}
