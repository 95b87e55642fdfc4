/*
 * Shows a picture with a tip below it in place of missing content. showErrorView has to come
 * first, as it attaches both subviews and enables the layout; the other show methods then only
 * swap text and picture through updateTips.
 */
#include "QVOrder/QVOrderEmptyView.h"

#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "QVOrder/QVOrderAnimatedImage.h"
#include "JQStyle/UILabel+StyleSpec.h"

OBJC_REGISTER(QVOrderEmptyView);

const std::shared_ptr<UIImageView>& QVOrderEmptyView::qvErrorIV() {
    if (!errorIV_) errorIV_ = std::make_shared<UIImageView>();
    return errorIV_;
}

const std::shared_ptr<UILabel>& QVOrderEmptyView::qvTipsL() {
    if (!tipsL_) {
        tipsL_ = std::make_shared<UILabel>();
        setStyleCode(tipsL_, "20_black_light");
        tipsL_->setTextAlignment(NSTextAlignmentCenter);
        tipsL_->setLineBreakMode(NSLineBreakByCharWrapping);
    }
    return tipsL_;
}

void QVOrderEmptyView::showErrorView(const std::string& text, const std::shared_ptr<UIImage>& image) {
    addSubview(qvErrorIV());
    qvTipsL()->setNumberOfLines(2);
    addSubview(qvTipsL());
    // Until this is set, layoutSubviews leaves the picture and tip alone, which also avoids
    // creating them early.
    prepared_ = true;
    updateTips(text, image);
    setNeedsLayout();
}

void QVOrderEmptyView::updateTips(const std::string& text, const std::shared_ptr<UIImage>& image) {
    // A missing image keeps the picture shown before, while the text changes regardless.
    if (image) qvErrorIV()->setImage(image);
    qvTipsL()->setText(text);
    setNeedsLayout();
}

std::shared_ptr<UIImage> QVOrderEmptyView::emptyListImage() {
    return UIImage_jq_internal_imageNamed("qv_order_empty_icon", "QVOrder");
}

std::shared_ptr<UIImage> QVOrderEmptyView::noNetworkImage() { return QVOrderAnimatedImage("qv_order_empty_icon_nowifi"); }

void QVOrderEmptyView::showOffline() { updateTips("请您返回重试", noNetworkImage()); }

void QVOrderEmptyView::showNetOffline() { updateTips("未检测到网络信号，烦请返回重试~", noNetworkImage()); }

void QVOrderEmptyView::showNOData(const std::string& text) { updateTips(text, emptyListImage()); }

void QVOrderEmptyView::layoutSubviews() {
    UIView::layoutSubviews();
    if (!prepared_) return;
    const CGRect b = bounds();
    // Centred 50 points above the middle: in a 375 by 600 view it starts at 130, 192.5.
    const CGRect picture = CGRectMake(CGRectGetMidX(b) - 57.5, CGRectGetMidY(b) - 50 - 57.5, 115, 115);
    qvErrorIV()->setFrame(picture);
    const CGFloat width = std::max<CGFloat>(0, b.size.width - 30);
    const CGSize fit = qvTipsL()->sizeThatFits(CGSizeMake(width, 1000));
    // Only the height comes from the measured text; the full width lets the centred alignment
    // work.
    qvTipsL()->setFrame(CGRectMake(15, CGRectGetMaxY(picture) + 19, width, fit.height));
}
