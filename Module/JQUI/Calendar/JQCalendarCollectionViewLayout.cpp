/*
 * Computes one page's column and row tables once, then answers both attribute queries from them by
 * shifting x by one page width per section. prepareLayout has to run first, since the queries read
 * only its stored tables, sizes and section count, plus the calendar's left inset. A rect query
 * turns the rect into a run of columns counted across the pages and returns whole columns.
 */
#include "JQUI/Calendar/JQCalendarCollectionViewLayout.h"

#include <algorithm>
#include <cmath>

#include "JQUI/Calendar/JQCalendar.h"
#include "UIKit/UICollectionView.h"

OBJC_REGISTER(JQCalendarCollectionViewLayout);

void JQCalendarCollectionViewLayout::prepareLayout() {
    UICollectionView* view = collectionView();
    if (!view) return;
    const CGSize size = view->frame().size;
    const long sections = view->numberOfSections();
    // The tables are kept while size and section count stay the same. The count starts at -1, so
    // the first pass with a view computes them even at zero size.
    if (CGSizeEqualToSize(size, collectionViewSize_) && sections == numberOfSections_) return;
    const UIEdgeInsets insets = calendar_->contentInsets();
    const CGFloat inner = size.width - insets.left - insets.right;
    // Each column takes its share of what is left, rounded to half points
    // (halves away from zero, in single precision), so the seven add up.
    CGFloat remaining = inner;
    for (int k = 7; k >= 1; --k) {
        // With 375 points and no insets the first five columns get 53.5, the sixth 54 (107.5 / 2 =
        // 53.75, rounded up) and the last 53.5, together 375 again.
        const CGFloat width = std::round(static_cast<float>(remaining / k * 2)) / 2;
        widths_[7 - k] = width;
        remaining -= width;
    }
    lefts_[0] = insets.left;
    for (int i = 1; i < 7; ++i) lefts_[i] = lefts_[i - 1] + widths_[i - 1];
    const CGFloat spacing = static_cast<CGFloat>(static_cast<int64_t>(calendar_->lineSpacing()));
    for (auto& h : heights_) h = calendar_->rowHeight();
    tops_[0] = insets.top;
    for (int i = 1; i < 6; ++i) tops_[i] = tops_[i - 1] + heights_[i - 1] + spacing;
    collectionViewSize_ = size;
    estimatedItemWidth_ = inner / 7;
    numberOfSections_ = sections;
    contentSize_ = CGSizeMake(size.width * static_cast<CGFloat>(sections), size.height);
}

std::shared_ptr<UICollectionViewLayoutAttributes> JQCalendarCollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& indexPath) const {
    const long item = indexPath.item();
    if (item < 0 || item >= 42) return nullptr;
    // Items run row by row: item 9 is column 2 of row 1.
    const long column = item % 7, row = item / 7;
    auto attributes = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(indexPath);
    attributes->frame = CGRectMake(lefts_[column] + collectionViewSize_.width * static_cast<CGFloat>(indexPath.section()),
                                   tops_[row], widths_[column], heights_[row]);
    return attributes;
}

std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> JQCalendarCollectionViewLayout::layoutAttributesForElementsInRect(
    CGRect rect) const {
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> result;
    const CGFloat pageWidth = collectionViewSize_.width;
    if (pageWidth <= 0 || estimatedItemWidth_ <= 0 || numberOfSections_ <= 0) return result;
    rect = CGRectIntersection(rect, CGRectMake(0, 0, contentSize_.width, contentSize_.height));
    if (CGRectIsEmpty(rect)) return result;
    const CGFloat left = calendar_->contentInsets().left;
    // Gives a column number across all pages, 7 per page. At page width 375 without insets, x =
    // 400 is 25 points into page 1, 0.47 of a column: 7 rounded down, 8 rounded up. An x within
    // the left inset counts as column 0.
    auto columnAt = [&](CGFloat x, bool up) {
        const long page = static_cast<long>(std::floor(x / pageWidth));
        const CGFloat within = std::clamp(std::fmod(x, pageWidth) - left, CGFloat(0), pageWidth - left);
        const CGFloat column = within / estimatedItemWidth_;
        return page * 7 + static_cast<long>(up ? std::ceil(column) : std::floor(column));
    };
    const long first = columnAt(CGRectGetMinX(rect), false);
    const CGFloat maxX = CGRectGetMaxX(rect);
    const bool onBoundary = std::fmod(maxX, pageWidth) == 0;
    // The end is exclusive. A right edge at 750 with pages of 375 gives 14, so nothing of the
    // third page is taken.
    const long last = onBoundary ? static_cast<long>(maxX / pageWidth) * 7 : columnAt(maxX, true);
    const long total = numberOfSections_ * 7;
    for (long c = std::max(0L, first); c < std::min(last, total); ++c) {
        const long section = c / 7, column = c % 7;
        // All six rows are returned whatever the rect's height, as long as it meets the content.
        for (long row = 0; row < 6; ++row)
            result.push_back(layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(row * 7 + column, section)));
    }
    return result;
}
