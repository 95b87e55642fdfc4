/*
 * Builds the feed table's header and footer views, each sized from the screen's width when
 * constructed. The header is fixed once built; the footer starts with a resource picture and can
 * swap it for a downloaded one. Heights multiply the width before dividing, since 280 / 375 or 200
 * / 375 alone would be integer division and give 0.
 */
#include "JQFoundation/UIView+JQUtil.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVHome/Cells/QVHomeCellSupport.h"
#include "QVHome/Cells/QVHomePageFooterView.h"
#include "QVHome/Cells/QVHomePageHeaderView.h"

OBJC_REGISTER(QVHomePageHeaderView);
OBJC_REGISTER(QVHomePageFooterView);

using QVHomeCellSupport::screenWidth;

// ---------------------------------------------------------------- header

CGFloat QVHomePageHeaderView::viewHeight() { return screenWidth() * 280 / 375; }

QVHomePageHeaderView::QVHomePageHeaderView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {
    const CGFloat w = screenWidth();
    const CGFloat h = viewHeight();
    imageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_page_new_bnner"));
    imageV_->setFrame(CGRectMake(0, 0, w, h));
    imageV_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageV_->setClipsToBounds(true);
    contentView()->addSubview(imageV_);
    // On a 375-wide screen the header is 280 high, so the band covers 258 to 280.
    lineV_ = std::make_shared<UIView>(CGRectMake(0, h - 22, w, 22));
    lineV_->setBackgroundColor(UIColor::whiteColor());
    // The rounding rectangle is in the band's own coordinates, so it starts at 0, 0 and not at h -
    // 22.
    addRoundedCornersWithRadiiViewRect(*lineV_, UIRectCornerTopLeft | UIRectCornerTopRight, CGSizeMake(8, 8),
                                       CGRectMake(0, 0, w, 22));
    contentView()->addSubview(lineV_);
}

// ---------------------------------------------------------------- footer

CGFloat QVHomePageFooterView::viewHeight() { return screenWidth() * 200 / 375; }

QVHomePageFooterView::QVHomePageFooterView(std::string reuseIdentifier)
    : UITableViewHeaderFooterView(std::move(reuseIdentifier)) {
    contentImageV_ = std::make_shared<UIImageView>(JQStyleSpec::getImageWithName("home_page_new_module_04"));
    contentImageV_->setFrame(CGRectMake(0, 0, screenWidth(), viewHeight()));
    // Fit shows the whole picture whatever its ratio, where the header's fill may crop.
    contentImageV_->setContentMode(UIViewContentMode::ScaleAspectFit);
    contentView()->addSubview(contentImageV_);
}

void QVHomePageFooterView::update(const QVHomePageResourceModelPtr& model) {
    if (!model || model->logoUrl.empty()) return;
    jq_setImageWithURL(contentImageV_, model->logoUrl, JQStyleSpec::getImageWithName("home_page_new_module_04"));
}
