/*
 * Computes the frames of all items, headers and footers in one pass and then answers queries from
 * the stored result. prepareLayout() walks the sections with a running position along the scroll
 * direction, breaks the items into lines and spreads them across. It fills items_, headers_ and
 * footers_ with one entry per section, and the query methods index these by section, so their
 * answers are as current as the last prepareLayout(). Measures come from the delegate if it is a
 * flow-layout delegate, otherwise from the layout's properties.
 */
#include "UIKit/UICollectionViewFlowLayout.h"

#include <algorithm>
#include <utility>

#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"

OBJC_REGISTER(UICollectionViewFlowLayout);

void UICollectionViewFlowLayout::prepareLayout() {
    // Emptied before the early return, so a layout without a collection view answers no elements
    // and a zero size.
    items_.clear();
    headers_.clear();
    footers_.clear();
    contentSize_ = CGSizeZero;
    UICollectionView* cv = collectionView();
    if (!cv) return;
    // A delegate of another type gives null here, and the layout's own properties are used. The
    // shared pointer keeps the delegate alive throughout the pass.
    auto flowDelegate = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(cv->delegate());
    auto* d = flowDelegate.get();
    const bool vertical = scrollDirection_ == UICollectionViewScrollDirection::Vertical;
    const CGRect b = cv->bounds();
    const UIEdgeInsets ci = cv->adjustedContentInset();
    // The room across the scroll direction, less the content insets: a width of 320 with 10 left
    // and right gives 300. Clamped so that large insets can't make it negative.
    const CGFloat across = std::max<CGFloat>(0, vertical ? b.size.width - ci.left - ci.right : b.size.height - ci.top - ci.bottom);
    // Frames in (along, across) terms, turned into (x, y) at the end.
    const auto rect = [&](CGFloat along, CGFloat acrossPos, CGFloat alongSize, CGFloat acrossSize) {
        // Swaps the axes for vertical scrolling, so the code below handles both directions without
        // branching on each frame.
        return vertical ? CGRectMake(acrossPos, along, acrossSize, alongSize) : CGRectMake(along, acrossPos, alongSize, acrossSize);
    };
    CGFloat pos = 0;
    const long sections = cv->numberOfSections();
    for (long s = 0; s < sections; ++s) {
        const long n = cv->numberOfItemsInSection(s);
        const UIEdgeInsets inset = d ? d->collectionViewLayoutInsetForSectionAtIndex(cv, this, s) : sectionInset_;
        const CGFloat lineSpacing = d ? d->collectionViewLayoutMinimumLineSpacingForSectionAtIndex(cv, this, s) : minimumLineSpacing_;
        const CGFloat interSpacing =
            d ? d->collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(cv, this, s) : minimumInteritemSpacing_;
        const CGSize headerSize = d ? d->collectionViewLayoutReferenceSizeForHeaderInSection(cv, this, s) : headerReferenceSize_;
        const CGSize footerSize = d ? d->collectionViewLayoutReferenceSizeForFooterInSection(cv, this, s) : footerReferenceSize_;
        const NSIndexPath sectionPath = NSIndexPath::indexPathForItem(0, s);

        std::shared_ptr<UICollectionViewLayoutAttributes> header, footer;
        const CGFloat headerExtent = vertical ? headerSize.height : headerSize.width;
        if (headerExtent > 0) {
            header = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionHeader, sectionPath);
            // Spans the full room across, since section insets surround just the items.
            header->frame = rect(pos, 0, headerExtent, across);
            // Ranks the header above cells, whose zIndex stays at 0.
            header->zIndex = 10;
            pos += headerExtent;
        }
        // Pushed even when null, so that the index in headers_ remains the section number.
        headers_.push_back(header);

        std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> sectionItems;
        // An empty section takes up no insets, just its header and footer if it has them.
        if (n > 0) {
            const CGFloat startInset = vertical ? inset.left : inset.top;
            const CGFloat endInset = vertical ? inset.right : inset.bottom;
            pos += vertical ? inset.top : inset.left;
            const CGFloat avail = std::max<CGFloat>(0, across - startInset - endInset);
            std::vector<CGSize> sizes;
            sizes.reserve(static_cast<size_t>(n));
            for (long i = 0; i < n; ++i) {
                const NSIndexPath ip = NSIndexPath::indexPathForItem(i, s);
                sizes.push_back(d ? d->collectionViewLayoutSizeForItemAtIndexPath(cv, this, ip) : itemSize_);
            }
            const auto acrossOf = [&](const CGSize& sz) { return vertical ? sz.width : sz.height; };
            const auto alongOf = [&](const CGSize& sz) { return vertical ? sz.height : sz.width; };
            // Break into lines.
            std::vector<std::pair<size_t, size_t>> lines;  // [first, last)
            // Greedy filling. With 300 available, a gap of 10 and items 90 wide, the running width
            // goes 90, 190, 290; a fourth would need 390, so the line holds three.
            for (size_t i = 0; i < sizes.size();) {
                size_t j = i;
                CGFloat used = 0;
                while (j < sizes.size()) {
                    const CGFloat add = acrossOf(sizes[j]) + (j > i ? interSpacing : 0);
                    // The j > i test lets a line's first item in whatever its size; without it an
                    // oversized item would leave j at i and the outer loop would not end. The
                    // 0.001 stops rounding errors from pushing out an item that fits exactly.
                    if (j > i && used + add > avail + 0.001) break;
                    used += add;
                    ++j;
                }
                lines.emplace_back(i, j);
                i = j;
            }
            // The gap a trailing line falls back on if no justified line came before it.
            CGFloat previousGap = interSpacing;
            for (size_t li = 0; li < lines.size(); ++li) {
                const auto [first, last] = lines[li];
                const size_t count = last - first;
                CGFloat sum = 0, thickness = 0;
                for (size_t k = first; k < last; ++k) {
                    sum += acrossOf(sizes[k]);
                    thickness = std::max(thickness, alongOf(sizes[k]));
                }
                // A section's sole line does not count as trailing, so it is justified or centred
                // like a full one.
                const bool trailing = li + 1 == lines.size() && lines.size() > 1;
                CGFloat offset = 0, gap = interSpacing;
                if (trailing) {
                    // Lines up the last items with the columns above: after three 90-wide items
                    // spread over 300, it reuses their gap of 15.
                    gap = previousGap;
                } else if (count == 1) {
                    offset = (avail - sum) / 2;
                } else {
                    // count is at least 2 here, so the divisor isn't zero. Three items of 90 in
                    // 300 leave 30 for two gaps, 15 each.
                    gap = (avail - sum) / static_cast<CGFloat>(count - 1);
                    previousGap = gap;
                }
                CGFloat acrossPos = startInset + offset;
                for (size_t k = first; k < last; ++k) {
                    auto a = UICollectionViewLayoutAttributes::layoutAttributesForCellWithIndexPath(
                        NSIndexPath::indexPathForItem(static_cast<long>(k), s));
                    // Centres the item in the line's thickness: 30 high in a line of 50 starts 10
                    // further along.
                    const CGFloat along = pos + (thickness - alongOf(sizes[k])) / 2;
                    a->frame = rect(along, acrossPos, alongOf(sizes[k]), acrossOf(sizes[k]));
                    sectionItems.push_back(std::move(a));
                    acrossPos += acrossOf(sizes[k]) + gap;
                }
                pos += thickness;
                // Spacing goes between lines, so the last one is followed directly by the
                // section's end inset.
                if (li + 1 < lines.size()) pos += lineSpacing;
            }
            pos += vertical ? inset.bottom : inset.right;
        }
        // Also pushed when empty, to keep items_ in step with the section numbers.
        items_.push_back(std::move(sectionItems));

        const CGFloat footerExtent = vertical ? footerSize.height : footerSize.width;
        if (footerExtent > 0) {
            footer = UICollectionViewLayoutAttributes::layoutAttributesForSupplementaryViewOfKind(
                UICollectionElementKindSectionFooter, sectionPath);
            footer->frame = rect(pos, 0, footerExtent, across);
            footer->zIndex = 10;
            pos += footerExtent;
        }
        footers_.push_back(footer);
    }
    // The size across leaves out the content insets, which were already taken off.
    contentSize_ = vertical ? CGSizeMake(across, pos) : CGSizeMake(pos, across);
}

std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    CGRect r) const {
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> out;
    // A plain scan over all the elements, giving each section's header, items and footer in that
    // order. The attributes are shared with the layout, not copied.
    for (size_t s = 0; s < items_.size(); ++s) {
        if (s < headers_.size() && headers_[s] && CGRectIntersectsRect(headers_[s]->frame, r)) out.push_back(headers_[s]);
        for (const auto& a : items_[s])
            if (CGRectIntersectsRect(a->frame, r)) out.push_back(a);
        if (s < footers_.size() && footers_[s] && CGRectIntersectsRect(footers_[s]->frame, r)) out.push_back(footers_[s]);
    }
    return out;
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const NSIndexPath& ip) const {
    // Sections and items out of range answer null rather than reading past the vectors.
    if (ip.section() < 0 || ip.section() >= static_cast<long>(items_.size())) return nullptr;
    const auto& section = items_[static_cast<size_t>(ip.section())];
    if (ip.item() < 0 || ip.item() >= static_cast<long>(section.size())) return nullptr;
    return section[static_cast<size_t>(ip.item())];
}

std::shared_ptr<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, const NSIndexPath& ip) const {
    const auto& list = kind == UICollectionElementKindSectionHeader   ? headers_
                       : kind == UICollectionElementKindSectionFooter ? footers_
                                                                      : headers_;
    // Other kinds were bound to headers_ merely to give the reference something to refer to; they
    // leave here before it is read.
    if (kind != UICollectionElementKindSectionHeader && kind != UICollectionElementKindSectionFooter) return nullptr;
    if (ip.section() < 0 || ip.section() >= static_cast<long>(list.size())) return nullptr;
    // May be null within range too, when the section has no header or footer.
    return list[static_cast<size_t>(ip.section())];
}
