// The history row: the entries as small rounded tags in a non-scrolling
// collection view, each line filled from the left (15 pt margins, 10 pt
// apart, 21 pt high). An entry longer than 6 UTF-16 units shows its first
// 6 followed by "..." (the cut never splits a character: an emoji or a
// letter with its marks is kept whole or left out whole); a tap on a tag
// hands its whole entry to the delegate.
//
// The row height comes from the entries alone (getCellHeightByTags), and
// counts lines exactly as the layout breaks them, with the tags' widths
// raised to whole points as the layout sizes them, so the last line is
// never clipped.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UITableViewCell.h"

class QVSearchRecordsHistoryCellDelegate {
public:
    virtual ~QVSearchRecordsHistoryCellDelegate() = default;
    virtual void didSelectItem(const std::string& entry) = 0;
};

class QVSearchRecordsHistoryCell : public UITableViewCell,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(QVSearchRecordsHistoryCell, UITableViewCell)
public:
    static constexpr CGFloat kTagHeight = 21;
    static constexpr CGFloat kTagSpacing = 10;
    static constexpr CGFloat kSideInset = 15;
    static constexpr CGFloat kTagPadding = 18;
    static constexpr size_t kShownUnits = 6;

    QVSearchRecordsHistoryCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static std::string tagStyleCode() { return "12_black_regular"; }
    static std::string limitTagLength(const std::string& entry);
    // The tag's width as the layout sizes it: the shown text's width plus 18, raised to a whole point.
    static CGFloat tagWidth(const std::string& entry);
    static long linesCountRequiredToDisplay(const std::vector<std::string>& entries);
    static CGFloat getCellHeightByTags(const std::vector<std::string>& entries);

    void setTags(const std::vector<std::string>& tags);
    const std::vector<std::string>& tags() const { return tags_; }
    std::shared_ptr<QVSearchRecordsHistoryCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVSearchRecordsHistoryCellDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<UICollectionView>& collectionView();

    void layoutSubviews() override;

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                              const NSIndexPath& indexPath) override;
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& indexPath) override;

private:
    std::vector<std::string> tags_;
    std::weak_ptr<QVSearchRecordsHistoryCellDelegate> delegate_;
    std::shared_ptr<UICollectionView> collectionView_;
};
