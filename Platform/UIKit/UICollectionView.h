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
#include "UIKit/UICollectionReusableView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UICollectionViewLayout.h"
#include "UIKit/UICollectionViewLayoutAttributes.h"
#include "UIKit/UIScrollView.h"

using UICollectionViewScrollPosition = unsigned;
// Each named position owns one bit, so a vertical and a horizontal choice can travel in one value:
// Top | Left is 1 | 8 = 9. None has no bit set, so a test with & never matches it.
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionNone = 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionTop = 1u << 0;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredVertically = 1u << 1;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionBottom = 1u << 2;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionLeft = 1u << 3;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionCenteredHorizontally = 1u << 4;
inline constexpr UICollectionViewScrollPosition UICollectionViewScrollPositionRight = 1u << 5;

using UICollectionViewSetDelegateSig = void(const std::shared_ptr<UICollectionViewDelegate>&);

// Shares ownership of its layout, the shown views and the pooled ones, but holds the data source
// and delegate weakly. Shown cells and supplementary views sit in maps keyed by index path, while
// selection is a separate set of paths. Cells report touches back through kvShouldHighlightCell()
// and kvCellWasTapped().
class UICollectionView : public UIScrollView {
    OBJC_CLASS(UICollectionView, UIScrollView)
public:
    UICollectionView(CGRect frame, std::shared_ptr<UICollectionViewLayout> layout);
    ~UICollectionView() override;

    // Returns a reference to the member, not a copy. Code that must keep the old layout across
    // setCollectionViewLayout() has to copy the pointer first.
    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return layout_; }
    void setCollectionViewLayout(std::shared_ptr<UICollectionViewLayout> layout);

    // Locks the weak reference on each call, so the result is null once the data source has been
    // destroyed. Something else must own it for as long as the view is to show data.
    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource);
    // Keep the returned pointer for a whole exchange instead of calling twice: the first call can
    // succeed and the second give null if the last owner lets go in between.
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return delegate_.lock(); }
    // Through the method table ("setDelegate:"); also the scroll delegate.
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);

    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);

    // ------------------------------------------------------------ reuse
    void registerClassForCellWithReuseIdentifier(objc::Class* cellClass, const std::string& identifier);
    // T must be default-constructible as well as derived from UICollectionViewCell, because the
    // stored factory calls make_shared<T>() with no arguments. A cell made this way therefore
    // starts without a frame from its creator.
    template <class T>
    void registerClassForCellWithReuseIdentifier(const std::string& identifier) {
        static_assert(std::is_base_of_v<UICollectionViewCell, T>);
        registerCellFactory(identifier, [] { return std::static_pointer_cast<UICollectionViewCell>(std::make_shared<T>()); });
    }
    // The factory should build a new cell on every call. A view has a single superview, so one
    // instance handed out twice could not stand at two index paths.
    void registerCellFactory(const std::string& identifier, std::function<std::shared_ptr<UICollectionViewCell>()> factory);
    void registerClassForSupplementaryViewOfKindWithReuseIdentifier(objc::Class* viewClass, const std::string& kind,
                                                                    const std::string& identifier);
    // Same scheme as the cell template, but the registration is made under kind and identifier
    // together, and the factory's result is upcast to UICollectionReusableView.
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
    // The cast is checked at run time: if the identifier was registered with a class that is not a
    // T, the result is null, not an exception. Callers should test it before use.
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& identifier, const NSIndexPath& indexPath) {
        return std::dynamic_pointer_cast<T>(dequeueReusableCellWithReuseIdentifier(identifier, indexPath));
    }
    // Returns the base type and has no typed counterpart like dequeueReusableCell(), so a caller
    // that needs its own class must cast the result.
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
    // The completion defaults to an empty function. Invoking an empty std::function throws
    // std::bad_function_call, so it has to be tested before it is run.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    long numberOfSections() const;
    long numberOfItemsInSection(long section) const;

    // ------------------------------------------------------------ queries
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleItems() const;
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(const NSIndexPath& indexPath) const;
    // Compares against a raw pointer and takes no ownership. An empty optional is the "not found"
    // answer, which keeps it distinct from the valid first path, section 0 item 0.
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
    // Only stores the flag. Paths already in selected_ stay there, and the same holds for
    // setAllowsMultipleSelection().
    void setAllowsSelection(bool v) { allowsSelection_ = v; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool v) { allowsMultipleSelection_ = v; }
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;
    // Programmatic: the delegate hears nothing.
    void selectItemAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated,
                               UICollectionViewScrollPosition position);
    void deselectItemAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // Called at the end of the cell's touchesEnded(), only if the touch finished inside the cell,
    // and after the cell has dropped its highlight.
    void kvCellWasTapped(UICollectionViewCell* cell);
    // Asked from the cell's touchesBegan(). The cell highlights itself when this returns true, so
    // a false answer leaves its look unchanged.
    bool kvShouldHighlightCell(UICollectionViewCell* cell);
    size_t kvReusePoolSize() const;

    void layoutSubviews() override;
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

protected:
    void kvContentOffsetDidChange() override;

private:
    // The platform's own setDelegate:, what the "setDelegate:" entry of the
    // method table runs.
    void platformSetDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate);
    // Registers the class at load time. It is made in the class's scope, so
    // that the method-table entries it installs may run private methods.
    static const objc::ClassRegistrar<UICollectionView> kvRegistrar_;
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;
    // Const so that const queries can call it; needsReload_ and counts_ are mutable because they
    // are the state that may be refreshed from there.
    void ensureData() const;
    void prepareLayoutIfNeeded();
    void layoutVisible();
    void recycleAll();
    std::shared_ptr<UICollectionViewCell> makeCell(const NSIndexPath& indexPath);
    void sendDidSelect(const NSIndexPath& indexPath);
    void afterDataChange();
    void recycleCell(const NSIndexPath& indexPath);
    // Takes the key by reference. A reference to a key inside visibleSupplementaries_ dies when
    // its entry is erased, so it must not be read after that.
    void recycleSupplementary(const SupplementaryKey& key);

    std::shared_ptr<UICollectionViewLayout> layout_;
    // Weak because a data source or delegate often owns the collection view; strong pointers both
    // ways would form a cycle and neither would be freed.
    std::weak_ptr<UICollectionViewDataSource> dataSource_;
    std::weak_ptr<UICollectionViewDelegate> delegate_;
    std::shared_ptr<UIView> backgroundView_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;

    std::map<std::string, std::function<std::shared_ptr<UICollectionViewCell>()>> cellFactories_;
    // Keyed by (kind, identifier), so the same identifier can be registered for two kinds without
    // one replacing the other. supplementaryPool_ uses the same pair.
    std::map<std::pair<std::string, std::string>, std::function<std::shared_ptr<UICollectionReusableView>()>> supplementaryFactories_;
    // Strong references: a pooled cell stays alive with no superview, until it is taken out or the
    // pool goes away.
    std::map<std::string, std::vector<std::shared_ptr<UICollectionViewCell>>> cellPool_;
    std::map<std::pair<std::string, std::string>, std::vector<std::shared_ptr<UICollectionReusableView>>> supplementaryPool_;

    // Starts true beside an empty counts_, which marks a new view as not loaded yet, not as having
    // no sections.
    mutable bool needsReload_ = true;
    mutable std::vector<long> counts_;
    bool inLayoutVisible_ = false;
    // Holds at most one cell per path and iterates in index-path order. Erasing an entry
    // invalidates iterators to it, so a loop that recycles must step past the entry first or
    // collect the paths.
    std::map<NSIndexPath, std::shared_ptr<UICollectionViewCell>> visibleCells_;
    // The kind is part of the key, so a header and a footer at the same index path are two
    // entries.
    std::map<SupplementaryKey, std::shared_ptr<UICollectionReusableView>> visibleSupplementaries_;
    // Stores positions, not cells, so an entry does not depend on a cell existing. Adding a path
    // twice leaves one entry. A path does not follow its item: after an insert at item 1, what was
    // item 3 is item 4.
    std::set<NSIndexPath> selected_;
};
