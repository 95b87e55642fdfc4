// Collection views: items in sections placed by a layout object, with
// supplementary views (section headers and footers), reuse and selection.
// UICollectionViewFlowLayout places items in lines (rows when scrolling
// vertically, columns when scrolling horizontally).
//
// As with tables, only the items and supplementary views whose frames meet
// the bounds are made and shown; the rest go to reuse pools.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "UIKit/NSIndexPath.h"
#include "UIKit/UIScrollView.h"

class UICollectionView;
class UICollectionViewLayout;
class UICollectionViewFlowLayout;

inline const char* const UICollectionElementKindSectionHeader = "UICollectionElementKindSectionHeader";
inline const char* const UICollectionElementKindSectionFooter = "UICollectionElementKindSectionFooter";

enum class UICollectionViewScrollDirection { Vertical = 0, Horizontal = 1 };
enum class UICollectionElementCategory { Cell = 0, SupplementaryView = 1, DecorationView = 2 };

using UICollectionViewScrollPosition = unsigned;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionNone = 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionTop = 1u << 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredVertically = 1u << 1;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionBottom = 1u << 2;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionLeft = 1u << 3;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredHorizontally = 1u << 4;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionRight = 1u << 5;

// Views -------------------------------------------------------------------

class UICollectionReusableView : public UIView {
    OBJC_CLASS(UICollectionReusableView, UIView)
public:
    UICollectionReusableView() = default;
    explicit UICollectionReusableView(CGRect frame) : UIView(frame) {}
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    void kvSetReuseIdentifier(std::string identifier) { reuseIdentifier_ = std::move(identifier); }
    virtual void prepareForReuse() {}

private:
    std::string reuseIdentifier_;
};

class UICollectionViewCell : public UICollectionReusableView {
    OBJC_CLASS(UICollectionViewCell, UICollectionReusableView)
public:
    UICollectionViewCell();
    explicit UICollectionViewCell(CGRect frame);
    ~UICollectionViewCell() override;

    // Subviews go here; it fills the cell.
    const std::shared_ptr<UIView>& contentView() const { return contentView_; }
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);
    // Shown over the background while selected or highlighted.
    std::shared_ptr<UIView> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(const std::shared_ptr<UIView>& view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void layoutSubviews() override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    UICollectionView* kvCollectionView() const;

private:
    void setUpCell();
    void updateSelectionBackground();
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UIView> backgroundView_;
    std::shared_ptr<UIView> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

// Layout ------------------------------------------------------------------

class UICollectionViewLayoutAttributes : public NSObject {
    OBJC_CLASS(UICollectionViewLayoutAttributes, NSObject)
public:
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForCellWithIndexPath(const NSIndexPath& indexPath);
    static std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath);

    CGRect frame{};
    NSIndexPath indexPath;
    UICollectionElementCategory representedElementCategory = UICollectionElementCategory::Cell;
    // The kind of a supplementary view ("" for cells).
    std::string representedElementKind;
    CGFloat alpha = 1;
    bool hidden = false;
    long zIndex = 0;

    CGPoint center() const { return {CGRectGetMidX(frame), CGRectGetMidY(frame)}; }
    CGSize size() const { return frame.size; }
};

// The base layout places nothing; subclasses answer the content size and
// the attributes of every element.
class UICollectionViewLayout : public NSObject {
    OBJC_CLASS(UICollectionViewLayout, NSObject)
public:
    UICollectionView* collectionView() const { return collectionView_; }
    // Called before the layout is asked anything after an invalidation.
    virtual void prepareLayout() {}
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    virtual std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const {
        return {};
    }
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const {
        return nullptr;
    }
    virtual std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const {
        return nullptr;
    }
    // Whether a bounds change (a scroll or a resize) needs a new layout;
    // the default: when the size changes.
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const;
    void invalidateLayout();
    bool kvIsValid() const { return valid_; }
    void kvPrepareIfNeeded();

    void kvSetCollectionView(UICollectionView* view) { collectionView_ = view; valid_ = false; }

private:
    UICollectionView* collectionView_ = nullptr;  // cleared by the collection view
    bool valid_ = false;
};

// Lines of items: each line takes as many items as fit across (at least
// one) with at least minimumInteritemSpacing between them. A line with
// several items is justified (spare room shared between the gaps), a line
// of one item centred in it, except the last line of a section that follows
// other lines: it keeps the spacing of the line before it, from the start.
// Items of a line are centred on the line across its thickness. Lines are
// minimumLineSpacing apart; the section insets surround the lines; a header
// (headerReferenceSize's height when vertical, its width when horizontal)
// comes before the section's insets, a footer after them.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
    OBJC_CLASS(UICollectionViewFlowLayout, UICollectionViewLayout)
public:
    static std::shared_ptr<UICollectionViewFlowLayout> layout() { return std::make_shared<UICollectionViewFlowLayout>(); }

    CGSize itemSize() const { return itemSize_; }
    void setItemSize(CGSize s) { itemSize_ = s; invalidateLayout(); }
    CGSize estimatedItemSize() const { return estimatedItemSize_; }
    void setEstimatedItemSize(CGSize s) { estimatedItemSize_ = s; invalidateLayout(); }
    CGFloat minimumLineSpacing() const { return minimumLineSpacing_; }
    void setMinimumLineSpacing(CGFloat v) { minimumLineSpacing_ = v; invalidateLayout(); }
    CGFloat minimumInteritemSpacing() const { return minimumInteritemSpacing_; }
    void setMinimumInteritemSpacing(CGFloat v) { minimumInteritemSpacing_ = v; invalidateLayout(); }
    UIEdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(UIEdgeInsets v) { sectionInset_ = v; invalidateLayout(); }
    UICollectionViewScrollDirection scrollDirection() const { return scrollDirection_; }
    void setScrollDirection(UICollectionViewScrollDirection d) { scrollDirection_ = d; invalidateLayout(); }
    CGSize headerReferenceSize() const { return headerReferenceSize_; }
    void setHeaderReferenceSize(CGSize s) { headerReferenceSize_ = s; invalidateLayout(); }
    CGSize footerReferenceSize() const { return footerReferenceSize_; }
    void setFooterReferenceSize(CGSize s) { footerReferenceSize_ = s; invalidateLayout(); }

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return contentSize_; }
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> layoutAttributesForElementsInRect(CGRect rect) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const override;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string& kind, const NSIndexPath& indexPath) const override;

private:
    CGSize itemSize_{50, 50};
    CGSize estimatedItemSize_{};
    CGFloat minimumLineSpacing_ = 10;
    CGFloat minimumInteritemSpacing_ = 10;
    UIEdgeInsets sectionInset_{};
    UICollectionViewScrollDirection scrollDirection_ = UICollectionViewScrollDirection::Vertical;
    CGSize headerReferenceSize_{};
    CGSize footerReferenceSize_{};

    CGSize contentSize_{};
    std::vector<std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>>> items_;
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> headers_;  // one per section (may be null)
    std::vector<std::shared_ptr<UICollectionViewLayoutAttributes>> footers_;
};

// Protocols ----------------------------------------------------------------

class UICollectionViewDataSource {
public:
    virtual ~UICollectionViewDataSource() = default;
    virtual long numberOfSectionsInCollectionView(UICollectionView* collectionView) { return 1; }
    virtual long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) = 0;
    virtual std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                                     const NSIndexPath& indexPath) = 0;
    // Asked for each header / footer the layout places; nullptr shows none.
    virtual std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* collectionView, const std::string& kind, const NSIndexPath& indexPath) {
        return nullptr;
    }
};

// collectionView:didSelectItemAtIndexPath: goes through the delegate's
// method table when its runtime class has an entry for it (signature
// UICollectionViewDidSelectItemSig), as for tables.
class UICollectionViewDelegate : public UIScrollViewDelegate {
public:
    virtual bool collectionViewShouldHighlightItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    virtual bool collectionViewShouldSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    virtual void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {}
    virtual bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {
        return true;
    }
    virtual void collectionViewDidDeselectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) {}
    virtual void collectionViewWillDisplayCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                 const std::shared_ptr<UICollectionViewCell>& cell,
                                                                 const NSIndexPath& indexPath) {}
    virtual void collectionViewDidEndDisplayingCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                      const std::shared_ptr<UICollectionViewCell>& cell,
                                                                      const NSIndexPath& indexPath) {}
};

// The flow layout asks these of the collection view's delegate; without
// them it uses its own properties.
class UICollectionViewDelegateFlowLayout : public UICollectionViewDelegate {
public:
    virtual CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* collectionView, UICollectionViewLayout* layout,
                                                              const NSIndexPath& indexPath);
    virtual UIEdgeInsets collectionViewLayoutInsetForSectionAtIndex(UICollectionView* collectionView,
                                                                    UICollectionViewLayout* layout, long section);
    virtual CGFloat collectionViewLayoutMinimumLineSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                            UICollectionViewLayout* layout, long section);
    virtual CGFloat collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(UICollectionView* collectionView,
                                                                                 UICollectionViewLayout* layout, long section);
    virtual CGSize collectionViewLayoutReferenceSizeForHeaderInSection(UICollectionView* collectionView,
                                                                       UICollectionViewLayout* layout, long section);
    virtual CGSize collectionViewLayoutReferenceSizeForFooterInSection(UICollectionView* collectionView,
                                                                       UICollectionViewLayout* layout, long section);
};

using UICollectionViewDidSelectItemSig = void(UICollectionView*, const NSIndexPath&);
using UICollectionViewSetDelegateSig = void(const std::shared_ptr<UICollectionViewDelegate>&);

// The collection view -----------------------------------------------------

class UICollectionView : public UIScrollView {
    OBJC_CLASS(UICollectionView, UIScrollView)
public:
    UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);
    ~UICollectionView() override;

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);

    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return delegate_.lock(); }
    // Through the method table ("setDelegate:"); also the scroll delegate.
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);
    virtual void kvSetDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);

    // ------------------------------------------------------------ reuse
    void registerClassForCellWithReuseIdentifier(objc::Class* cellClass, const std::string& identifier);
    template <class T>
    void registerClassForCellWithReuseIdentifier(const std::string& identifier) {
        static_assert(std::is_base_of_v<UICollectionViewCell, T>);
        registerCellFactory(identifier, [] { return std::static_pointer_cast<UICollectionViewCell>(std::make_shared<T>()); });
    }
    void registerCellFactory(const std::string& identifier, std::function<std::shared_ptr<UICollectionViewCell>()> factory);
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(objc::Class* viewClass, const std::string& kind,
                                                                    const std::string& identifier);
    template <class T>
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(const std::string& kind, const std::string& identifier) {
        static_assert(std::is_base_of_v<UICollectionReusableView, T>);
        registerSupplementaryFactory(kind, identifier,
                                     [] { return std::static_pointer_cast<UICollectionReusableView>(std::make_shared<T>()); });
    }
    void registerSupplementaryFactory(const std::string& kind, const std::string& identifier,
                                      std::function<std::shared_ptr<UICollectionReusableView>()> factory);

    // An unregistered identifier raises NSInternalInconsistencyException.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string& identifier,
                                                                                const NSIndexPath& indexPath);
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& identifier, const NSIndexPath& indexPath) {
        return std::dynamic_pointer_cast<T>(dequeueReusableCellWithReuseIdentifier(identifier, indexPath));
    }
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(const std::string& kind,
                                                                                    const std::string& identifier,
                                                                                    const NSIndexPath& indexPath);

    // ------------------------------------------------------------ data
    void reloadData();
    void reloadSections(const std::vector<long>& sections);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    // The data source must already answer the new counts; the final state
    // shows at once.
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);
    void insertSections(const std::vector<long>& sections);
    void deleteSections(const std::vector<long>& sections);
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    long numberOfSections() const;
    long numberOfItemsInSection(long section) const;

    // ------------------------------------------------------------ queries
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell* cell) const;
    // Content coordinates.
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint point) const;
    std::shared_ptr<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const NSIndexPath& indexPath) const;
    std::shared_ptr<UICollectionReusableView> supplementaryViewForElementKind(const std::string& kind,
                                                                             const NSIndexPath& indexPath) const;
    std::vector<std::shared_ptr<UICollectionReusableView>> visibleSupplementaryViewsOfKind(const std::string& kind) const;
    void scrollToItemAtIndexPath(const NSIndexPath& indexPath, UICollectionViewScrollPosition position, bool animated);

    // ------------------------------------------------------------ selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool v) { allowsSelection_ = v; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool v) { allowsMultipleSelection_ = v; }
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;
    // Programmatic: the delegate hears nothing.
    void selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                               UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);

    void kvCellWasTapped(UICollectionViewCell* cell);
    bool kvShouldHighlightCell(UICollectionViewCell* cell);
    size_t kvReusePoolSize() const;

    void layoutSubviews() override;
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

protected:
    void kvContentOffsetDidChange() override;

private:
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;
    void ensureData() const;
    void prepareLayoutIfNeeded();
    void layoutVisible();
    void recycleAll();
    std::shared_ptr<UICollectionViewCell> makeCell(const NSIndexPath& indexPath);
    void sendDidSelect(const NSIndexPath& indexPath);
    void afterDataChange();
    void recycleCell(const NSIndexPath& indexPath);
    void recycleSupplementary(const SupplementaryKey& key);
    void remapSelection(const std::function<std::optional<NSIndexPath>(const NSIndexPath&)>& map);

    std::shared_ptr<UICollectionViewLayout> layout_;
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> delegate_;
    std::shared_ptr<UIView> backgroundView_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;

    std::map<std::string, std::function<std::shared_ptr<UICollectionViewCell>()>> cellFactories_;
    std::map<std::pair<std::string, std::string>, std::function<std::shared_ptr<UICollectionReusableView>()>> supplementaryFactories_;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> cellPool_;
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<UICollectionReusableView>>> supplementaryPool_;

    mutable bool needsReload_ = true;
    mutable std::vector<long> counts_;
    bool inLayoutVisible_ = false;
    std::map<NSIndexPath, std::shared_ptr<UICollectionViewCell>> visibleCells_;
    std::map<SupplementaryKey, std::shared_ptr<UICollectionReusableView>> visibleSupplementaries_;
    std::set<NSIndexPath> selected_;
};
