/*
 * Fills and lays out the category page's banner and product rows. A view is built and attached to
 * its parent when its getter is first called, so setting a model or laying out the row can bring
 * the tree into being. setViewModel narrows the general model to the kind the cell shows and falls
 * back to blank content when it doesn't fit, while layoutSubviews derives the frames from the
 * content view's current size. Touches on a picture travel through a recogniser made by the base
 * cell to the stored tap block.
 */
#include "QVMall/Classes/CategoryMall/Controller/QVMallCategoryCells.h"

#include <algorithm>

#include "Graphics/UIFont.h"
#include "JQFoundation/UIView+JQUtil.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "QVMall/Classes/CategoryMall/Controller/QVMallImages.h"
#include "UIKit/UITapGestureRecognizer.h"

OBJC_REGISTER(QVMallCategoryBaseCell);
OBJC_REGISTER(QVMallCategoryBannerCell);
OBJC_REGISTER(QVMallCategoryCommonCell);

namespace {

// The picture starts this far below the row's top. The product row's heightForWidth adds the same
// 2 points, so the two must change together or the picture loses its 345 to 400 shape.
constexpr CGFloat kTopGap = 2;
constexpr CGFloat kBarRadius = 50;
// Title, gap and price line add up to a text block of 22 + 8 + 25 = 55 points, which doesn't scale
// with the row's width.
constexpr CGFloat kTitleHeight = 22, kTitleGap = 8, kSubtitleHeight = 25;
constexpr CGFloat kContentLeft = 20, kArrowRight = 25, kArrowGap = 5;

// Loads a picture address into a view, its placeholder shown until (and
// unless) the picture arrives; failed addresses are tried again.
void loadPicture(const std::shared_ptr<UIImageView>& view, const std::string& url, const char* placeholder) {
    jq_setImageWithURL(view, url, QVMallImageNamed(placeholder), KVWebImageRetryFailed,
                       static_cast<long>(UIViewContentMode::ScaleAspectFit), nullptr);
}

}  // namespace

// The cell must already be owned by a shared_ptr, because shared_from_this needs an owner; the
// picture getters that come here therefore can't be called from a constructor.
void QVMallCategoryBaseCell::addTapRecogniser(UIView& view) {
    // Image views ignore touches by default in UIKit, so without this the recogniser would not
    // fire.
    view.setUserInteractionEnabled(true);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    // The block holds the cell weakly: the cell owns the view, the view its recogniser and the
    // recogniser this block, so a strong pointer would close a cycle and keep the cell alive.
    std::weak_ptr<QVMallCategoryBaseCell> weakCell = std::static_pointer_cast<QVMallCategoryBaseCell>(shared_from_this());
    tap->addActionBlock([weakCell](UIGestureRecognizer& r) {
        if (r.state() != UIGestureRecognizerStateRecognized) return;
        if (auto cell = weakCell.lock()) cell->tapAction();
    });
    view.addGestureRecognizer(tap);
}

// ------------------------------------------------------------ banner

const std::shared_ptr<UIImageView>& QVMallCategoryBannerCell::bannerImageView() {
    // The guard also keeps the tap recogniser single; adding one per call would run the tap block
    // several times for one touch.
    if (!bannerImageView_) {
        bannerImageView_ = std::make_shared<UIImageView>();
        bannerImageView_->setBackgroundColor(UIColor::whiteColor());
        bannerImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
        bannerImageView_->setClipsToBounds(true);
        addTapRecogniser(*bannerImageView_);
        contentView()->addSubview(bannerImageView_);
    }
    return bannerImageView_;
}

void QVMallCategoryBannerCell::setViewModel(const QVMallCategoryCellModelPtr& viewModel) {
    QVMallCategoryBaseCell::setViewModel(viewModel);
    // The cast gives null for a null model or one of another kind; that case and a banner without
    // an itemModel both load with an empty address.
    auto banner = std::dynamic_pointer_cast<QVMallCategoryBannerCellModel>(viewModel);
    loadPicture(bannerImageView(), banner && banner->itemModel ? banner->itemModel->picUrl : std::string(),
                "mall_banner_placeholder_ic");
}

void QVMallCategoryBannerCell::layoutSubviews() {
    QVMallCategoryBaseCell::layoutSubviews();
    bannerImageView()->setFrame(contentView()->bounds());
}

// ------------------------------------------------------------ product

const std::shared_ptr<UIView>& QVMallCategoryCommonCell::bgView() {
    if (!bgView_) {
        bgView_ = std::make_shared<UIView>();
        bgView_->setBackgroundColor(UIColor::whiteColor());
        contentView()->addSubview(bgView_);
    }
    return bgView_;
}

const std::shared_ptr<UIImageView>& QVMallCategoryCommonCell::itemImageView() {
    if (!itemImageView_) {
        itemImageView_ = std::make_shared<UIImageView>();
        itemImageView_->setBackgroundColor(UIColor::whiteColor());
        itemImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
        itemImageView_->setClipsToBounds(true);
        addTapRecogniser(*itemImageView_);
        bgView()->addSubview(itemImageView_);
    }
    return itemImageView_;
}

const std::shared_ptr<UIView>& QVMallCategoryCommonCell::bottomBgView() {
    if (!bottomBgView_) {
        bottomBgView_ = std::make_shared<UIView>();
        bottomBgView_->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
        // Taps fall through to the picture.
        bottomBgView_->setUserInteractionEnabled(false);
        // Makes sure the picture is in bgView before the bar is added. Subviews added later lie on
        // top, so a picture created after the bar would cover it.
        itemImageView();
        bgView()->addSubview(bottomBgView_);
    }
    return bottomBgView_;
}

const std::shared_ptr<UIView>& QVMallCategoryCommonCell::bottomContentView() {
    if (!bottomContentView_) {
        bottomContentView_ = std::make_shared<UIView>();
        bottomContentView_->setBackgroundColor(UIColor::clearColor());
        bottomBgView()->addSubview(bottomContentView_);
    }
    return bottomContentView_;
}

// On a fresh cell this one call builds the whole chain above the label: text container, bar,
// picture and background.
const std::shared_ptr<UILabel>& QVMallCategoryCommonCell::titleLabel() {
    if (!titleLabel_) {
        titleLabel_ = std::make_shared<UILabel>();
        titleLabel_->setTextAlignment(NSTextAlignmentLeft);
        titleLabel_->setTextColor(UIColor::whiteColor());
        titleLabel_->setFont(UIFont::systemFontOfSizeWeight(13, UIFontWeightSemibold));
        titleLabel_->setNumberOfLines(1);
        bottomContentView()->addSubview(titleLabel_);
    }
    return titleLabel_;
}

const std::shared_ptr<UILabel>& QVMallCategoryCommonCell::subTitleLabel() {
    if (!subTitleLabel_) {
        subTitleLabel_ = std::make_shared<UILabel>();
        subTitleLabel_->setTextAlignment(NSTextAlignmentLeft);
        subTitleLabel_->setTextColor(UIColor::whiteColor());
        subTitleLabel_->setNumberOfLines(1);
        bottomContentView()->addSubview(subTitleLabel_);
    }
    return subTitleLabel_;
}

const std::shared_ptr<UIImageView>& QVMallCategoryCommonCell::jumpImageView() {
    if (!jumpImageView_) {
        jumpImageView_ = std::make_shared<UIImageView>(QVMallImageNamed("mall_jump_arrow_ic"));
        jumpImageView_->setBackgroundColor(UIColor::clearColor());
        bottomBgView()->addSubview(jumpImageView_);
    }
    return jumpImageView_;
}

void QVMallCategoryCommonCell::setViewModel(const QVMallCategoryCellModelPtr& viewModel) {
    QVMallCategoryBaseCell::setViewModel(viewModel);
    // A null or mismatched model leaves product null, and the title and price line are then
    // cleared so that a reused row doesn't keep the previous product's text.
    auto product = std::dynamic_pointer_cast<QVMallCategoryCommonCellModel>(viewModel);
    loadPicture(itemImageView(), product ? product->imageUrl() : std::string(), "mall_commodity_placeholder_ic");
    titleLabel()->setText(product ? product->title() : std::string());
    if (product)
        subTitleLabel()->setAttributedText(product->subtitle());
    else
        subTitleLabel()->setAttributedText(std::nullopt);
    // Called only to create the arrow; the returned view isn't needed here.
    jumpImageView();
    setNeedsLayout();
}

void QVMallCategoryCommonCell::layoutSubviews() {
    QVMallCategoryBaseCell::layoutSubviews();
    const CGRect content = contentView()->bounds();
    const CGFloat w = content.size.width, h = content.size.height;
    bgView()->setFrame(content);
    itemImageView()->setFrame(CGRectMake(0, kTopGap, w, std::max<CGFloat>(0, h - kTopGap)));
    // The bar and arrow scale with the width. At 345 points the bar is 110 high and the arrow 40
    // wide, placed at x = 345 - 25 - 40 = 280 and y = (110 - 40) / 2 = 35.
    const CGFloat barHeight = w * 110 / 345;
    bottomBgView()->setFrame(CGRectMake(0, h - barHeight, w, barHeight));
    const CGFloat arrow = w * 40 / 345;
    jumpImageView()->setFrame(CGRectMake(w - kArrowRight - arrow, (barHeight - arrow) / 2, arrow, arrow));
    const CGFloat textHeight = kTitleHeight + kTitleGap + kSubtitleHeight;
    // Reads the arrow's frame, so the arrow must be placed first. At a width of 345 the text gets
    // 280 - 5 - 20 = 255 points; the clamp stops a very narrow row from giving a negative width.
    const CGFloat textWidth = std::max<CGFloat>(0, jumpImageView()->frame().origin.x - kArrowGap - kContentLeft);
    bottomContentView()->setFrame(CGRectMake(kContentLeft, (barHeight - textHeight) / 2, textWidth, textHeight));
    titleLabel()->setFrame(CGRectMake(0, 0, textWidth, kTitleHeight));
    subTitleLabel()->setFrame(CGRectMake(0, kTitleHeight + kTitleGap, textWidth, kSubtitleHeight));
    // Comes after the bar's frame is set, since the rounding is computed from the bar's bounds at
    // that moment.
    roundBottomBar();
}

// Applies the rounding again on drawing, using whatever bounds the bar has by then.
void QVMallCategoryCommonCell::drawRect(CGRect rect) {
    QVMallCategoryBaseCell::drawRect(rect);
    roundBottomBar();
}

void QVMallCategoryCommonCell::roundBottomBar() {
    // Corner bit 2: the top right.
    addRoundedCornersWithRadiiViewRect(*bottomBgView(), 2, CGSizeMake(kBarRadius, kBarRadius), bottomBgView()->bounds());
}
