/*
 * Puts a collection view with a flow layout on screen, feeds it from a configurable data source
 * and delegate, and checks item frames, supplementary views, cell reuse and selection. A test
 * first sets up the layout and the item source and then calls makeCollection, which registers the
 * reusable classes, connects both and lets the first layout finish. Cells write their index path
 * into a label, so a cell that was reused without being filled again shows up as a wrong text.
 * Construction of cells is counted, which puts a limit on how many a long scroll may create.
 */
#include "UIKitTestSupport.h"

using namespace uikit_test;

namespace {

class ItemCell : public UICollectionViewCell {
    OBJC_CLASS(ItemCell, UICollectionViewCell)
public:
    ItemCell() {
        ++made;
        label = std::make_shared<UILabel>(CGRectMake(0, 0, 40, 20));
        contentView()->addSubview(label);
    }
    // Shared by all cells and not reset by itself, so it has to be set to 0 before a part whose
    // limit is checked.
    static inline int made = 0;
    std::shared_ptr<UILabel> label;
};

// Each hook left empty falls back to a default: the base class's item size, and permission to
// select and deselect. A test therefore sets just the answers it cares about.
class Items : public NSObject, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(Items, NSObject)
public:
    std::vector<long> counts{5};
    std::function<CGSize(const NSIndexPath&)> size;
    bool headers = false;
    std::function<bool(const NSIndexPath&)> canSelect, canDeselect;
    std::vector<std::string> events;

    long numberOfSectionsInCollectionView(UICollectionView*) override { return static_cast<long>(counts.size()); }
    // There is no range check, so the section must be below counts.size(), the number reported
    // above.
    long collectionViewNumberOfItemsInSection(UICollectionView*, long s) override { return counts[static_cast<size_t>(s)]; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* cv, const NSIndexPath& ip) override {
        auto cell = cv->dequeueReusableCell<ItemCell>("item", ip);
        // Written on each request, as a dequeued cell may still hold the text of the item it
        // showed last.
        cell->label->setText("i" + std::to_string(ip.section()) + "." + std::to_string(ip.item()));
        return cell;
    }
    std::shared_ptr<UICollectionReusableView> collectionViewViewForSupplementaryElementOfKindAtIndexPath(
        UICollectionView* cv, const std::string& kind, const NSIndexPath& ip) override {
        // The layout still keeps room for headers and footers of non-zero size when no view is
        // supplied. The header case of the frame table relies on this, since it leaves the flag
        // off.
        if (!headers) return nullptr;
        auto view = cv->dequeueReusableSupplementaryViewOfKind(kind, "sup", ip);
        view->setAccessibilityLabel(kind + " " + std::to_string(ip.section()));
        return view;
    }
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView* cv, UICollectionViewLayout* l, const NSIndexPath& ip) override {
        return size ? size(ip) : UICollectionViewDelegateFlowLayout::collectionViewLayoutSizeForItemAtIndexPath(cv, l, ip);
    }
    bool collectionViewShouldSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& ip) override {
        return !canSelect || canSelect(ip);
    }
    bool collectionViewShouldDeselectItemAtIndexPath(UICollectionView*, const NSIndexPath& ip) override {
        return !canDeselect || canDeselect(ip);
    }
    void collectionViewDidSelectItemAtIndexPath(UICollectionView*, const NSIndexPath& ip) override {
        events.push_back("select " + ip.description());
    }
    void collectionViewDidDeselectItemAtIndexPath(UICollectionView*, const NSIndexPath& ip) override {
        events.push_back("deselect " + ip.description());
    }
};

class CollectionViewTest : public UIKitTest {
protected:
    std::shared_ptr<UIViewController> root = std::make_shared<UIViewController>();
    std::shared_ptr<Items> items = std::make_shared<Items>();
    std::shared_ptr<UICollectionViewFlowLayout> layout = UICollectionViewFlowLayout::layout();
    std::shared_ptr<UICollectionView> cv;

    void SetUp() override {
        UIKitTest::SetUp();
        // The counter is static and would otherwise carry over the cells of earlier tests.
        ItemCell::made = 0;
        show(root);
    }

    // Set up layout, counts and hooks before calling this. It may be called again in one test: the
    // previous collection is taken off the screen and a new one is built from the current members.
    void makeCollection() {
        if (cv) cv->removeFromSuperview();
        cv = std::make_shared<UICollectionView>(CGRectMake(0, 100, 375, 500), layout);
        // Registration comes before the data source is set, because dequeuing an unregistered
        // identifier throws.
        cv->registerClassForCellWithReuseIdentifier<ItemCell>("item");
        cv->registerClassForSupplementaryViewOfKindWithReuseIdentifier<UICollectionReusableView>(UICollectionElementKindSectionHeader, "sup");
        cv->registerClassForSupplementaryViewOfKindWithReuseIdentifier<UICollectionReusableView>(UICollectionElementKindSectionFooter, "sup");
        cv->setDataSource(items);
        cv->setDelegate(items);
        root->view()->addSubview(cv);
        driver.runUntilIdle();
    }

    std::vector<CGRect> itemFrames() const {
        std::vector<CGRect> out;
        for (long s = 0; s < cv->numberOfSections(); ++s)
            for (long i = 0; i < cv->numberOfItemsInSection(s); ++i)
                out.push_back(cv->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(i, s))->frame);
        return out;
    }
};

TEST_F(CollectionViewTest, FlowLayoutPlacesItemsInJustifiedLines) {
    // In 500 points of height, eight items with gaps of 10 need 470 and nine would need 530. Eight
    // leave 500 - 400 = 100 points to share among seven gaps.
    const CGFloat g = 100.0 / 7;  // the spread gap of an eight-item column
    struct Case {
        const char* name;
        UICollectionViewScrollDirection direction;
        CGSize itemSize;
        UIEdgeInsets insets;
        // One entry per section. For {0, 1} with insets of 10 above and below, the empty section
        // adds no height and the content is 10 + 100 + 10 = 120.
        std::vector<long> counts;
        std::function<CGSize(const NSIndexPath&)> sizes;
        // A vertical layout uses the heights. With a header of 40, insets of 10 and a footer of
        // 20, a section is 40 + 10 + 100 + 10 + 20 = 180 high, so the second one's items start at
        // 180 + 50 = 230.
        CGSize header, footer;
        std::vector<CGRect> frames;
        CGSize content;
    };
    // In the first case the insets leave 355 points; three items of 100 leave 55, so each gap is
    // 27.5 and the columns start at 10, 137.5 and 265. The seventh item keeps the first column.
    // The height is 5 + 3 * 50 + 2 * 10 + 5 = 180.
    const std::vector<Case> cases = {
        {"three a row, the last row keeps the columns", UICollectionViewScrollDirection::Vertical, {100, 50}, {5, 10, 5, 10}, {7}, {}, {}, {},
         {CGRectMake(10, 5, 100, 50), CGRectMake(137.5, 5, 100, 50), CGRectMake(265, 5, 100, 50),
          CGRectMake(10, 65, 100, 50), CGRectMake(137.5, 65, 100, 50), CGRectMake(265, 65, 100, 50),
          CGRectMake(10, 125, 100, 50)},
         {375, 180}},
        {"a lone item is centred", UICollectionViewScrollDirection::Vertical, {100, 50}, {}, {1}, {}, {}, {},
         {CGRectMake(137.5, 0, 100, 50)}, {375, 50}},
        {"a single line of two is spread to the edges", UICollectionViewScrollDirection::Vertical, {100, 50}, {}, {2}, {}, {}, {},
         {CGRectMake(0, 0, 100, 50), CGRectMake(275, 0, 100, 50)}, {375, 50}},
        {"sizes from the delegate, centred across each line", UICollectionViewScrollDirection::Vertical, {}, {}, {4},
         [](const NSIndexPath& ip) {
             // The first two need 310 points with the smallest gap and a third would not fit into
             // 375, so lines hold two. Line one is 60 high, which puts the 30-point item at y 15.
             // Line two starts at 60 + 10 = 70 and keeps the 75-point gap, hence x 100 + 75 = 175.
             const CGSize s[] = {{100, 30}, {200, 60}, {100, 40}, {50, 20}};
             return s[ip.item()];
         },
         {}, {},
         {CGRectMake(0, 15, 100, 30), CGRectMake(175, 0, 200, 60), CGRectMake(0, 70, 100, 40), CGRectMake(175, 80, 50, 20)},
         {375, 110}},
        {"horizontal: columns top to bottom", UICollectionViewScrollDirection::Horizontal, {100, 50}, {}, {10}, {}, {}, {},
         {CGRectMake(0, 0, 100, 50), CGRectMake(0, 50 + g, 100, 50), CGRectMake(0, 2 * (50 + g), 100, 50),
          CGRectMake(0, 3 * (50 + g), 100, 50), CGRectMake(0, 4 * (50 + g), 100, 50), CGRectMake(0, 5 * (50 + g), 100, 50),
          CGRectMake(0, 6 * (50 + g), 100, 50), CGRectMake(0, 7 * (50 + g), 100, 50), CGRectMake(110, 0, 100, 50),
          CGRectMake(110, 50 + g, 100, 50)},
         {210, 500}},
        {"headers and footers around each section", UICollectionViewScrollDirection::Vertical, {100, 100}, {10, 0, 10, 0}, {3, 3}, {},
         {0, 40}, {0, 20},
         {CGRectMake(0, 50, 100, 100), CGRectMake(137.5, 50, 100, 100), CGRectMake(275, 50, 100, 100),
          CGRectMake(0, 230, 100, 100), CGRectMake(137.5, 230, 100, 100), CGRectMake(275, 230, 100, 100)},
         {375, 360}},
        {"an empty section takes no insets", UICollectionViewScrollDirection::Vertical, {100, 100}, {10, 0, 10, 0}, {0, 1}, {}, {}, {},
         {CGRectMake(137.5, 10, 100, 100)}, {375, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new layout for each case, so no setting of the previous one stays behind.
        layout = UICollectionViewFlowLayout::layout();
        layout->setScrollDirection(c.direction);
        layout->setItemSize(c.itemSize);
        layout->setSectionInset(c.insets);
        layout->setHeaderReferenceSize(c.header);
        layout->setFooterReferenceSize(c.footer);
        items = std::make_shared<Items>();
        items->counts = c.counts;
        items->size = c.sizes;
        makeCollection();
        const auto frames = itemFrames();
        // Stops here on a mismatch, because the loop below indexes both lists by the same number.
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            // Sevenths of 100 have no exact binary form, so positions are compared with a
            // tolerance.
            EXPECT_NEAR(frames[i].origin.x, c.frames[i].origin.x, 1e-9) << "item " << i;
            EXPECT_NEAR(frames[i].origin.y, c.frames[i].origin.y, 1e-9) << "item " << i;
            EXPECT_EQ(frames[i].size, c.frames[i].size) << "item " << i;
        }
        EXPECT_EQ(cv->contentSize(), c.content);
        for (const auto& cell : cv->visibleCells()) {
            // The cells on screen must stand where the layout says, not just the attributes be
            // right.
            EXPECT_EQ(cell->frame(), cv->layoutAttributesForItemAtIndexPath(*cv->indexPathForCell(cell.get()))->frame);
        }
    }
}

TEST_F(CollectionViewTest, HeadersAndFootersAreDequeuedSupplementaryViews) {
    layout->setItemSize(CGSizeMake(100, 100));
    layout->setHeaderReferenceSize(CGSizeMake(0, 40));
    layout->setFooterReferenceSize(CGSizeMake(0, 20));
    items->counts = {3, 3};
    items->headers = true;
    makeCollection();
    auto header1 = cv->supplementaryViewForElementKind(UICollectionElementKindSectionHeader, NSIndexPath::indexPathForItem(0, 1));
    ASSERT_TRUE(header1);
    // Section 0 takes 40 + 100 + 20 = 160 points. The header spans the full 375 although its
    // reference width is 0.
    EXPECT_EQ(header1->frame(), CGRectMake(0, 160, 375, 40)) << "after section 0's header, items and footer";
    EXPECT_EQ(header1->reuseIdentifier(), "sup");
    EXPECT_TRUE(driver.findByAccessibilityLabel(std::string(UICollectionElementKindSectionFooter) + " 1"));
    EXPECT_EQ(cv->visibleSupplementaryViewsOfKind(UICollectionElementKindSectionHeader).size(), 2u);
    // Classes are registered per kind, so "sup" is known for headers and footers but not for
    // another kind.
    EXPECT_THROW(cv->dequeueReusableSupplementaryViewOfKind("custom", "sup", NSIndexPath::indexPathForItem(0, 0)), objc::NSException);
    EXPECT_THROW(cv->dequeueReusableCellWithReuseIdentifier("unknown", NSIndexPath::indexPathForItem(0, 0)), objc::NSException);
}

TEST_F(CollectionViewTest, ScrollingReusesCellsInBothDirections) {
    layout->setItemSize(CGSizeMake(100, 100));
    items->counts = {999};
    makeCollection();
    EXPECT_DOUBLE_EQ(cv->contentSize().height, 333 * 100 + 332 * 10);
    const size_t shown = cv->visibleCells().size();
    EXPECT_EQ(shown, 15u) << "rows at 0, 110, 220, 330 and 440 meet the 500-point view";
    // The step of 173 is no multiple of the 110-point row pitch, so the scroll stops at many
    // different positions within a row.
    for (CGFloat y = 0; y < cv->contentSize().height - 500; y += 173) {
        cv->setContentOffset(CGPointMake(0, y));
        // Six rows can touch the view at once, for example at offset 90, where the first row still
        // ends at 100 and the sixth begins at 550. That makes 18 cells.
        ASSERT_LE(cv->visibleCells().size(), 18u);
        for (const auto& cell : cv->visibleCells()) {
            const auto ip = cv->indexPathForCell(cell.get());
            ASSERT_TRUE(ip);
            ASSERT_EQ(std::dynamic_pointer_cast<ItemCell>(cell)->label->text(), "i0." + std::to_string(ip->item()));
        }
    }
    // The 18 cells that can be in sight plus one spare row of three.
    EXPECT_LE(ItemCell::made, 21);
    // Points are in content coordinates: the view is scrolled far down, yet the second row at 110
    // is hit. Its second column starts at 137.5, so the item is 3 + 1 = 4.
    EXPECT_EQ(cv->indexPathForItemAtPoint(CGPointMake(140, 115)), NSIndexPath::indexPathForItem(4, 0));
    EXPECT_FALSE(cv->indexPathForItemAtPoint(CGPointMake(120, 50))) << "between items";

    // Horizontal scrolling.
    layout = UICollectionViewFlowLayout::layout();
    layout->setScrollDirection(UICollectionViewScrollDirection::Horizontal);
    // As high as the view, so each column holds one item and 100 items without spacing are 10000
    // points wide.
    layout->setItemSize(CGSizeMake(100, 500));
    layout->setMinimumLineSpacing(0);
    items->counts = {100};
    ItemCell::made = 0;
    makeCollection();
    EXPECT_EQ(cv->contentSize(), CGSizeMake(10000, 500));
    // Not animated, so the offset can be read at once: item 50 begins at 50 * 100.
    cv->scrollToItemAtIndexPath(NSIndexPath::indexPathForItem(50, 0), UICollectionViewScrollPositionLeft, false);
    EXPECT_DOUBLE_EQ(cv->contentOffset().x, 5000);
    EXPECT_TRUE(cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(50, 0)));
    EXPECT_FALSE(cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0)));
    // Four columns meet the 375-point width before the jump and four after it, and the limit
    // allows one more.
    EXPECT_LE(ItemCell::made, 9);
}

TEST_F(CollectionViewTest, TapsSelectItemsAsTheDelegateAllows) {
    layout->setItemSize(CGSizeMake(100, 100));
    items->counts = {6};
    items->canSelect = [](const NSIndexPath& ip) { return ip.item() != 5; };
    makeCollection();
    // Looks the cell up on each use, since after an insertion an index path can belong to another
    // cell.
    const auto cell = [&](long i) { return cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(i, 0)); };
    ASSERT_TRUE(driver.tap(cell(0)));
    ASSERT_TRUE(driver.tap(cell(4)));
    ASSERT_TRUE(driver.tap(cell(5)));
    // With single selection the old item is given up before the new one is reported. The refused
    // tap on item 5 sends no event and leaves item 4 selected.
    EXPECT_EQ(items->events, (std::vector<std::string>{"select {0, 0}", "deselect {0, 0}", "select {0, 4}"}));
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(4, 0)}));
    EXPECT_TRUE(cell(4)->isSelected());
    EXPECT_FALSE(cell(0)->isSelected());

    items->events.clear();
    cv->setAllowsMultipleSelection(true);
    items->canDeselect = [](const NSIndexPath& ip) { return ip.item() != 4; };
    driver.tap(cell(1));
    driver.tap(cell(1));
    driver.tap(cell(4));
    // The second tap on item 1 takes it back. The tap on item 4, still selected from before, is
    // refused and leaves no trace in the log.
    EXPECT_EQ(items->events, (std::vector<std::string>{"select {0, 1}", "deselect {0, 1}"}));
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(4, 0)}));

    // Selection follows its item through an insertion.
    items->counts = {7};
    // The data source already reports seven items, matching the six on screen plus this one.
    // Inserting at 0 moves the selected item from 4 to 5.
    cv->insertItemsAtIndexPaths({NSIndexPath::indexPathForItem(0, 0)});
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<NSIndexPath>{NSIndexPath::indexPathForItem(5, 0)}));
    EXPECT_TRUE(cell(5)->isSelected());
    // This was item 5 before, so it would still read "i0.5" if its cell had been moved without
    // being filled again.
    EXPECT_EQ(std::dynamic_pointer_cast<ItemCell>(cell(6))->label->text(), "i0.6");
    EXPECT_NE(driver.dumpViewTree(cv).find("item={0, 5} selected"), std::string::npos);
}

}  // namespace
