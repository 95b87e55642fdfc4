// Table views: rows in sections, scrolled vertically, with section headers
// and footers, a table header and footer view, separators and selection.
//
// Heights of every row, header and footer are asked for on reloadData (and
// after each update) and give the content size; only the cells that show in
// the bounds are made (through the data source) and laid out, the others go
// to a reuse pool from which dequeueReusableCellWithIdentifier answers them
// again after prepareForReuse. A tap on a cell (a touch that ends on it and
// was not taken by a scroll) highlights, then selects it and tells the
// delegate, as on the platform.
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
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITableViewHeaderFooterView.h"

class UITableView;

enum class UITableViewStyle { Plain = 0, Grouped = 1, InsetGrouped = 2 };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine = 1, SingleLineEtched = 2 };
enum class UITableViewScrollPosition { None = 0, Top = 1, Middle = 2, Bottom = 3 };
enum class UITableViewRowAnimation { Fade = 0, Right = 1, Left = 2, Top = 3, Bottom = 4, None = 5, Middle = 6, Automatic = 100 };

// A height the table works out itself (rows: from the cell's constraints
// when self-sizing is on; headers and footers: the standard heights).
inline constexpr CGFloat UITableViewAutomaticDimension = -1;

// Protocols ----------------------------------------------------------------

class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView* tableView) { return 1; }
    virtual long tableViewNumberOfRowsInSection(UITableView* tableView, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                            const NSIndexPath& indexPath) = 0;
    // Shown in the standard header / footer when there is no view of its own.
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView* tableView, long section) {
        return std::nullopt;
    }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView* tableView, long section) {
        return std::nullopt;
    }
};

// The delegate's optional methods answer what the platform does without
// them: the table's rowHeight / sectionHeaderHeight / sectionFooterHeight,
// no header or footer view, selection allowed.
//
// tableView:didSelectRowAtIndexPath: is sent through the delegate's method
// table when the delegate is a runtime object whose class has an entry for
// "tableView:didSelectRowAtIndexPath:" (signature
// UITableViewDidSelectRowSig), so that it can be replaced; otherwise the
// virtual below is called.
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section);
    virtual CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section);
    virtual CGFloat tableViewEstimatedHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath);
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) { return nullptr; }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* tableView, long section) { return nullptr; }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView* tableView, const std::shared_ptr<UITableViewCell>& cell,
                                                           const NSIndexPath& indexPath) {}
    virtual void tableViewDidEndDisplayingCellForRowAtIndexPath(UITableView* tableView,
                                                                const std::shared_ptr<UITableViewCell>& cell,
                                                                const NSIndexPath& indexPath) {}
    virtual bool tableViewShouldHighlightRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) { return true; }
    // Answers the row to select instead, or nullopt to select none.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {}
    virtual std::optional<NSIndexPath> tableViewWillDeselectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
        return indexPath;
    }
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {}
};

using UITableViewDidSelectRowSig = void(UITableView*, const NSIndexPath&);
using UITableViewSetDelegateSig = void(const std::shared_ptr<UITableViewDelegate>&);

// The table ---------------------------------------------------------------

class UITableView : public UIScrollView {
    OBJC_CLASS(UITableView, UIScrollView)
public:
    UITableView();
    explicit UITableView(CGRect frame, UITableViewStyle style = UITableViewStyle::Plain);
    ~UITableView() override;

    UITableViewStyle style() const { return style_; }

    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource);
    std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
    // Sent through the method table ("setDelegate:"), so it can be
    // replaced. The delegate is also the scroll view's delegate.
    void setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);

    // ------------------------------------------------------------ sizes
    // Row height when the delegate answers none: 44 by default;
    // UITableViewAutomaticDimension sizes each row by its cell's constraints
    // (unless estimatedRowHeight is 0, which turns self-sizing off: 44).
    CGFloat rowHeight() const { return rowHeight_; }
    void setRowHeight(CGFloat h);
    // Header / footer heights when the delegate answers none. Automatic: 28
    // for a section that shows a header (a view or a title) and 0 without
    // one in the plain style; in the grouped styles 18 for every section,
    // where a height of 0 from the delegate also means automatic.
    CGFloat sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(CGFloat h);
    CGFloat sectionFooterHeight() const { return sectionFooterHeight_; }
    void setSectionFooterHeight(CGFloat h);
    CGFloat estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(CGFloat h);
    CGFloat estimatedSectionHeaderHeight() const { return estimatedSectionHeaderHeight_; }
    void setEstimatedSectionHeaderHeight(CGFloat h) { estimatedSectionHeaderHeight_ = h; }
    CGFloat estimatedSectionFooterHeight() const { return estimatedSectionFooterHeight_; }
    void setEstimatedSectionFooterHeight(CGFloat h) { estimatedSectionFooterHeight_ = h; }
    // Space above each section header (plain style); automatic means 0 here.
    CGFloat sectionHeaderTopPadding() const { return sectionHeaderTopPadding_; }
    void setSectionHeaderTopPadding(CGFloat p);

    // ------------------------------------------------------------ look
    UITableViewCellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style);
    // Default: light grey (0.78, 0.78, 0.8).
    UIColor separatorColor() const;
    void setSeparatorColor(std::optional<UIColor> color);
    // Left and right insets of the separators (left 15 by default); a
    // cell's own separator inset wins when set.
    UIEdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(UIEdgeInsets insets);
    // Above the first section / below the last; their heights count.
    std::shared_ptr<UIView> tableHeaderView() const { return tableHeaderView_; }
    void setTableHeaderView(const std::shared_ptr<UIView>& view);
    std::shared_ptr<UIView> tableFooterView() const { return tableFooterView_; }
    void setTableFooterView(const std::shared_ptr<UIView>& view);
    // Fills the table behind everything, not scrolled.
    std::shared_ptr<UIView> backgroundView() const { return backgroundView_; }
    void setBackgroundView(const std::shared_ptr<UIView>& view);

    // ------------------------------------------------------------ reuse
    // Cells of this class are made when the pool of that identifier is
    // empty: the runtime class's factory, or T(style Default, identifier).
    void registerClassForCellReuseIdentifier(objc::Class* cellClass, const std::string& identifier);
    template <class T>
    void registerClassForCellReuseIdentifier(const std::string& identifier) {
        static_assert(std::is_base_of_v<UITableViewCell, T>);
        registerCellFactory(identifier, [identifier]() -> std::shared_ptr<UITableViewCell> {
            if constexpr (std::is_constructible_v<T, UITableViewCellStyle, std::string>)
                return std::make_shared<T>(UITableViewCellStyle::Default, identifier);
            else
                return std::make_shared<T>();
        });
    }
    void registerCellFactory(const std::string& identifier, std::function<std::shared_ptr<UITableViewCell>()> factory);
    void registerClassForHeaderFooterViewReuseIdentifier(objc::Class* viewClass, const std::string& identifier);
    template <class T>
    void registerClassForHeaderFooterViewReuseIdentifier(const std::string& identifier) {
        static_assert(std::is_base_of_v<UITableViewHeaderFooterView, T>);
        registerHeaderFooterFactory(identifier, [identifier]() -> std::shared_ptr<UITableViewHeaderFooterView> {
            if constexpr (std::is_constructible_v<T, std::string>)
                return std::make_shared<T>(identifier);
            else
                return std::make_shared<T>();
        });
    }
    void registerHeaderFooterFactory(const std::string& identifier,
                                     std::function<std::shared_ptr<UITableViewHeaderFooterView>()> factory);

    // A cell from the pool (after prepareForReuse), else a new one of the
    // registered class, else nullptr.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The same, but an unregistered identifier raises NSInternalInconsistencyException.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifierForIndexPath(const std::string& identifier,
                                                                                    const NSIndexPath& indexPath);
    template <class T>
    std::shared_ptr<T> dequeueReusableCell(const std::string& identifier) {
        return std::dynamic_pointer_cast<T>(dequeueReusableCellWithIdentifier(identifier));
    }
    std::shared_ptr<UITableViewHeaderFooterView> dequeueReusableHeaderFooterViewWithIdentifier(const std::string& identifier);

    // ------------------------------------------------------------ data
    // Forgets all cells (to the pools), asks the data source and delegate
    // again and lays out the rows that show.
    void reloadData();
    void reloadSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    // The data source must already answer the new counts; the final state
    // shows at once (selection moves with its rows).
    void insertRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& indexPaths, UITableViewRowAnimation animation);
    void insertSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void deleteSections(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void beginUpdates();
    void endUpdates();
    // Runs the updates; the completion follows on the run loop.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion = {});

    long numberOfSections() const;
    long numberOfRowsInSection(long section) const;

    // ------------------------------------------------------------ geometry
    // Content coordinates.
    CGRect rectForSection(long section) const;
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath) const;
    CGRect rectForHeaderInSection(long section) const;
    CGRect rectForFooterInSection(long section) const;
    // The row under a point of the content, or nullopt.
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
    std::vector<NSIndexPath> indexPathsForRowsInRect(CGRect rect) const;

    // Cells that show now, top to bottom.
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    // The shown cell of the row (nullptr when the row does not show).
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell) const;
    std::shared_ptr<UITableViewHeaderFooterView> headerViewForSection(long section) const;
    std::shared_ptr<UITableViewHeaderFooterView> footerViewForSection(long section) const;
    std::shared_ptr<UIView> kvHeaderViewForSection(long section) const;
    std::shared_ptr<UIView> kvFooterViewForSection(long section) const;

    // Scrolls so that the row shows at the position (None: the least
    // movement), within the content's limits.
    void scrollToRowAtIndexPath(const NSIndexPath& indexPath, UITableViewScrollPosition position, bool animated);

    // ------------------------------------------------------------ selection
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool v) { allowsSelection_ = v; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool v) { allowsMultipleSelection_ = v; }
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;
    // Programmatic selection tells the delegate nothing, as on the platform.
    void selectRowAtIndexPath(const std::optional<NSIndexPath>& indexPath, bool animated, UITableViewScrollPosition position);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);

    // A cell's completed tap (from the cell's touches): willSelect,
    // deselecting the old row, select, didSelect.
    void kvCellWasTapped(UITableViewCell* cell);
    bool kvShouldHighlightCell(UITableViewCell* cell);
    // Cells in the reuse pools (all identifiers).
    size_t kvReusePoolSize() const;

    void layoutSubviews() override;
    void setFrame(CGRect frame) override;
    void setBounds(CGRect bounds) override;

protected:
    void kvContentOffsetDidChange() override;

private:
    // The platform's own setDelegate:, what the "setDelegate:" entry of the
    // method table runs.
    void platformSetDelegate(const std::shared_ptr<UITableViewDelegate>& delegate);
    // Registers the class at load time. It is made in the class's scope, so
    // that the method-table entries it installs may run private methods.
    static const objc::ClassRegistrar<UITableView> kvRegistrar_;
    struct SectionGeometry {
        CGFloat top = 0;        // where the section starts (padding, then header)
        CGFloat headerTop = 0;  // where the header starts
        CGFloat headerHeight = 0;
        CGFloat footerTop = 0;
        CGFloat footerHeight = 0;
        std::vector<CGFloat> rowTops;  // content y of each row
        std::vector<CGFloat> rowHeights;
        CGFloat bottom = 0;  // end of the footer
    };
    void ensureData() const;
    void computeGeometry();
    CGFloat resolveRowHeight(const NSIndexPath& indexPath, UITableViewDelegate* d);
    CGFloat resolveHeaderFooterHeight(long section, bool header, UITableViewDelegate* d);
    void layoutVisible();
    void recycleCell(const NSIndexPath& indexPath);
    void recycleAllCells();
    void recycleSupplementaries();
    void placeTableHeaderFooter();
    void setContentSizeIfChanged(CGSize size);
    std::shared_ptr<UITableViewCell> makeCell(const NSIndexPath& indexPath);
    void configureSeparator(UITableViewCell& cell, const NSIndexPath& indexPath);
    std::shared_ptr<UIView> makeHeaderFooter(long section, bool header);
    void applyUpdates();
    void sendDidSelect(const NSIndexPath& indexPath);
    void selectByTap(const NSIndexPath& indexPath);

    UITableViewStyle style_ = UITableViewStyle::Plain;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    std::weak_ptr<UITableViewDelegate> delegate_;
    CGFloat rowHeight_ = 44;
    CGFloat sectionHeaderHeight_ = UITableViewAutomaticDimension;
    CGFloat sectionFooterHeight_ = UITableViewAutomaticDimension;
    CGFloat estimatedRowHeight_ = UITableViewAutomaticDimension;
    CGFloat estimatedSectionHeaderHeight_ = UITableViewAutomaticDimension;
    CGFloat estimatedSectionFooterHeight_ = UITableViewAutomaticDimension;
    CGFloat sectionHeaderTopPadding_ = UITableViewAutomaticDimension;
    UITableViewCellSeparatorStyle separatorStyle_ = UITableViewCellSeparatorStyle::SingleLine;
    std::optional<UIColor> separatorColor_;
    UIEdgeInsets separatorInset_{0, 15, 0, 0};
    std::shared_ptr<UIView> tableHeaderView_;
    std::shared_ptr<UIView> tableFooterView_;
    std::shared_ptr<UIView> backgroundView_;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;

    std::map<std::string, std::function<std::shared_ptr<UITableViewCell>()>> cellFactories_;
    std::map<std::string, std::function<std::shared_ptr<UITableViewHeaderFooterView>()>> headerFooterFactories_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> cellPool_;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewHeaderFooterView>>> headerFooterPool_;

    mutable bool needsReload_ = true;
    bool needsGeometry_ = true;
    bool inLayoutVisible_ = false;
    int updateDepth_ = 0;
    bool updatesPending_ = false;
    CGFloat geometryWidth_ = -1;
    CGFloat tableHeaderHeight_ = 0;
    std::vector<SectionGeometry> sections_;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visibleCells_;
    std::map<long, std::shared_ptr<UIView>> visibleHeaders_;
    std::map<long, std::shared_ptr<UIView>> visibleFooters_;
    std::set<NSIndexPath> selected_;
};
