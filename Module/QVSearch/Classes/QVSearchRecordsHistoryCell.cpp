/*
 * Draws the search history as pill-shaped tags inside one table row and works out how tall that
 * row must be. The static height calculation and the inner collection view share tagWidth and the
 * same spacing constants, so a height requested before a cell exists agrees with the lines drawn
 * later. setTags stores the entries and reloads the collection view, which reads them back through
 * the data source methods. A tap finds the entry by its index and passes it to the weakly held
 * delegate.
 */
#include "QVSearch/Classes/QVSearchRecordsHistoryCell.h"

#include <cmath>

#include "Foundation/NSString.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/UILabel+StyleSpec.h"
#include "QVAddressManager/Widgets/QVTextLength.h"
#include "QVSearch/Classes/Tools/QVSearchLabelSize.h"
#include "UIKit/UICollectionViewLeftAlignedLayout.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVSearchRecordsHistoryCell);

namespace {
constexpr const char* kTagCellIdentifier = "UICollectionViewCell";

// The tag's width before the layout rounds it.
CGFloat exactTagWidth(const std::string& entry) {
    // Measures the shortened text, because that is what the label shows. The label is centred in
    // the result, so the 18 pt of padding leaves about 9 pt on each side.
    const auto shown = QVSearchRecordsHistoryCell::limitTagLength(entry);
    return QVSearchLabelSize::labelSizeWithStyleCodeText(QVSearchRecordsHistoryCell::tagStyleCode(), shown).width +
           QVSearchRecordsHistoryCell::kTagPadding;
}
}  // namespace

QVSearchRecordsHistoryCell::QVSearchRecordsHistoryCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(UITableViewCellSelectionStyle::None);
}

std::string QVSearchRecordsHistoryCell::limitTagLength(const std::string& entry) {
    // The limit counts UTF-16 units, not the bytes of the string, and is inclusive: "abcdef" has 6
    // units and comes back unchanged, while "abcdefg" becomes "abcdef...".
    if (NSStringToUTF16(entry).size() <= kShownUnits) return entry;
    return QVTextCutToLength(entry, kShownUnits) + "...";
}

CGFloat QVSearchRecordsHistoryCell::tagWidth(const std::string& entry) { return std::ceil(exactTagWidth(entry)); }

long QVSearchRecordsHistoryCell::linesCountRequiredToDisplay(const std::vector<std::string>& entries) {
    if (entries.empty()) return 0;
    // No cell exists at this point, so the screen width stands in for the row width; the count is
    // right only while the row spans the whole screen. A 375 pt screen leaves 345 pt.
    const CGFloat available = UIScreen::mainScreen()->bounds().size.width - 2 * kSideInset;
    long lines = 1;
    CGFloat used = 0;  // width taken on the current line, gaps included
    bool lineHasTags = false;
    for (const auto& entry : entries) {
        const CGFloat w = tagWidth(entry);
        // The layout's own rule: a tag joins the line when it still fits
        // after a gap; a tag too wide for any line gets a line to itself.
        if (lineHasTags && used + kTagSpacing + w > available + 0.001) {
            // Only the line state is reset here; the tag itself is added below as the first on the
            // new line, without a gap.
            ++lines;
            used = 0;
            lineHasTags = false;
        }
        used += (lineHasTags ? kTagSpacing : 0) + w;
        lineHasTags = true;
    }
    return lines;
}

CGFloat QVSearchRecordsHistoryCell::getCellHeightByTags(const std::vector<std::string>& entries) {
    const long lines = linesCountRequiredToDisplay(entries);
    // Without this return, zero lines would give 0 * 21 - 10 = -10. Three lines give 63 + 20 = 83.
    if (lines == 0) return 0;
    return static_cast<CGFloat>(lines) * kTagHeight + static_cast<CGFloat>(lines - 1) * kTagSpacing;
}

const std::shared_ptr<UICollectionView>& QVSearchRecordsHistoryCell::collectionView() {
    if (!collectionView_) {
        auto layout = UICollectionViewLeftAlignedLayout::layout();
        layout->setMinimumInteritemSpacing(kTagSpacing);
        layout->setMinimumLineSpacing(kTagSpacing);
        // The top and bottom insets must stay 0, since getCellHeightByTags adds no vertical
        // margin.
        layout->setSectionInset(UIEdgeInsetsMake(0, kSideInset, 0, kSideInset));
        collectionView_ = std::make_shared<UICollectionView>(contentView()->bounds(), layout);
        collectionView_->setScrollEnabled(false);
        collectionView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
        collectionView_->registerClassForCellWithReuseIdentifier<UICollectionViewCell>(kTagCellIdentifier);
        // shared_from_this needs an existing shared owner, so the collection view is built on
        // first use and not in the constructor.
        auto self = std::dynamic_pointer_cast<QVSearchRecordsHistoryCell>(shared_from_this());
        collectionView_->setDataSource(self);
        collectionView_->setDelegate(self);
        contentView()->addSubview(collectionView_);
    }
    return collectionView_;
}

void QVSearchRecordsHistoryCell::setTags(const std::vector<std::string>& tags) {
    tags_ = tags;
    // The accessor builds the view on the first call, which is why the next line can use the
    // member directly.
    collectionView()->setFrame(contentView()->bounds());
    collectionView_->reloadData();
}

void QVSearchRecordsHistoryCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    // The row gets its final size after the tags were set.
    if (collectionView_ && !CGRectEqualToRect(collectionView_->frame(), contentView()->bounds()))
        collectionView_->setFrame(contentView()->bounds());
}

long QVSearchRecordsHistoryCell::collectionViewNumberOfItemsInSection(UICollectionView*, long) {
    return static_cast<long>(tags_.size());
}

std::shared_ptr<UICollectionViewCell> QVSearchRecordsHistoryCell::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, const NSIndexPath& indexPath) {
    auto cell = collectionView->dequeueReusableCell<UICollectionViewCell>(kTagCellIdentifier, indexPath);
    cell->setClipsToBounds(true);
    // Half the tag height, 10.5 pt, makes both ends semicircular.
    cell->layer()->setCornerRadius(kTagHeight / 2);
    cell->setBackgroundColor(UIColor::colorWithRed(244 / 255.0, 244 / 255.0, 244 / 255.0, 1));
    // A reused cell still holds its earlier label. The loop runs over a copy of the list because
    // removing a subview changes the original.
    for (const auto& subview : std::vector(cell->contentView()->subviews())) subview->removeFromSuperview();
    const auto index = static_cast<size_t>(indexPath.item());
    // An index past the end yields a blank tag; the matching size method returns zero for it.
    if (index >= tags_.size()) return cell;
    auto label = std::make_shared<UILabel>();
    setStyleCodeText(label, tagStyleCode(), limitTagLength(tags_[index]));
    label->sizeToFit();
    // Centred in the item's own size: the cell gets its frame after this.
    label->setCenter(CGPointMake(tagWidth(tags_[index]) / 2, kTagHeight / 2));
    cell->contentView()->addSubview(label);
    return cell;
}

CGSize QVSearchRecordsHistoryCell::collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                                             const NSIndexPath& indexPath) {
    const auto index = static_cast<size_t>(indexPath.item());
    if (index >= tags_.size()) return CGSizeZero;
    return CGSizeMake(tagWidth(tags_[index]), kTagHeight);
}

void QVSearchRecordsHistoryCell::collectionViewDidSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) {
    const auto index = static_cast<size_t>(indexPath.item());
    if (index >= tags_.size()) return;
    // Passes the stored entry, not the shortened text on the tag.
    if (auto d = delegate()) d->didSelectItem(tags_[index]);
}
