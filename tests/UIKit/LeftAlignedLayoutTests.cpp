// The left-aligned flow layout: lines break as the flow layout breaks them,
// and each line is packed from the left inset at the minimum spacing.
#include "UIKitTestSupport.h"

#include "UIKit/UICollectionViewLeftAlignedLayout.h"

using namespace uikit_test;

namespace {

// Serves as both data source and flow delegate from a single vector, so the item count and the
// item sizes cannot disagree.
class LeftAlignedSizes : public NSObject, public UICollectionViewDataSource, public UICollectionViewDelegateFlowLayout {
    OBJC_CLASS(LeftAlignedSizes, NSObject)
public:
    std::vector<CGSize> sizes;
    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override { return static_cast<long>(sizes.size()); }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* cv,
                                                                              const NSIndexPath& ip) override {
        // The identifier has to be registered with the collection view before the first cell is
        // requested.
        return cv->dequeueReusableCell<UICollectionViewCell>("tag", ip);
    }
    CGSize collectionViewLayoutSizeForItemAtIndexPath(UICollectionView*, UICollectionViewLayout*,
                                                      const NSIndexPath& ip) override {
        // The index is not checked; it stays in range as long as the vector is not shortened after
        // the view has read the count.
        return sizes[static_cast<size_t>(ip.item())];
    }
};

class LeftAlignedLayoutTest : public UIKitTest {};

TEST_F(LeftAlignedLayoutTest, PacksEveryLineFromTheLeftInset) {
    // The frames are listed in item order, one for each size.
    struct Case {
        const char* name;
        std::vector<CGSize> sizes;
        std::vector<CGRect> frames;
    };
    // 200 wide, insets 15 at both sides: 170 for the items, 10 apart.
    const std::vector<Case> cases = {
        {"a line with room to spare is not justified",
         {{50, 20}, {60, 20}, {30, 20}},
         {CGRectMake(15, 0, 50, 20), CGRectMake(75, 0, 60, 20), CGRectMake(145, 0, 30, 20)}},
        {"a lone item is not centred, the trailing line follows the minimum spacing",
         {{150, 20}, {100, 20}, {30, 20}},
         {CGRectMake(15, 0, 150, 20), CGRectMake(15, 30, 100, 20), CGRectMake(125, 30, 30, 20)}},
        {"items of different heights stay on their line",
         {{40, 20}, {40, 30}, {100, 20}},
         {CGRectMake(15, 5, 40, 20), CGRectMake(65, 0, 40, 30), CGRectMake(15, 40, 100, 20)}},
        {"an item wider than the line gets a line of its own",
         {{300, 20}, {20, 20}},
         {CGRectMake(15, 0, 300, 20), CGRectMake(15, 30, 20, 20)}},
    };
    // Items join a line while their widths and gaps fit in 170. In the first case 50 + 10 + 60 +
    // 10 + 30 = 160 fits, and the third item starts at 15 + 50 + 10 + 60 + 10 = 145. In the
    // second, 150 + 10 + 100 is too wide, so the next line starts at y = 20 + 10 = 30. In the
    // third, the line is 30 high, the 20-high item is centred at y = 5, and the next line starts
    // at 40.
    for (const auto& c : cases) {
        auto root = std::make_shared<UIViewController>();
        show(root);
        auto sizes = std::make_shared<LeftAlignedSizes>();
        sizes->sizes = c.sizes;
        auto layout = UICollectionViewLeftAlignedLayout::layout();
        layout->setSectionInset(UIEdgeInsetsMake(0, 15, 0, 15));
        layout->setMinimumInteritemSpacing(10);
        layout->setMinimumLineSpacing(10);
        auto cv = std::make_shared<UICollectionView>(CGRectMake(0, 0, 200, 300), layout);
        // Registration, data source and delegate are all in place before the run loop performs the
        // first layout.
        cv->registerClassForCellWithReuseIdentifier<UICollectionViewCell>("tag");
        cv->setDataSource(sizes);
        cv->setDelegate(sizes);
        root->view()->addSubview(cv);
        driver.runUntilIdle();
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // Asks the view for the computed attributes, which covers items whether or not they
            // have a cell on screen.
            auto a = cv->layoutAttributesForItemAtIndexPath(NSIndexPath::indexPathForItem(static_cast<long>(i), 0));
            ASSERT_TRUE(a) << c.name;
            EXPECT_TRUE(CGRectEqualToRect(a->frame, c.frames[i]))
                << c.name << ": item " << i << " at " << NSStringFromCGRect(a->frame);
        }
        // The cells on screen take the aligned frames too.
        cv->layoutIfNeeded();
        // Checks the cell itself, since correct attributes alone do not show that they were
        // applied to it.
        auto first = cv->cellForItemAtIndexPath(NSIndexPath::indexPathForItem(0, 0));
        ASSERT_TRUE(first) << c.name;
        EXPECT_EQ(first->frame().origin.x, 15) << c.name;
    }
}

}  // namespace
