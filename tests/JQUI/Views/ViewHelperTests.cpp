/*
 * Checks helpers that attach extra behaviour to ordinary views, and the lookup of alternate app
 * icons. The view tests set a helper twice or reuse one view, because what matters is that a
 * second call replaces the earlier state instead of adding to it. The icon tests go from type to
 * name to file name, and then follow one picture from the bundle through the shared image cache.
 * That last test redirects process-wide paths and has to put them back when it is done.
 */
#include "Foundation/NSBundle.h"
#include "Foundation/NSPathUtilities.h"
#include "JQUI/Views/UIApplication+JQAppIcon.h"
#include "JQUI/Views/UIButton+JQEnlargeEdge.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "JQUI/Views/UIView+JQEnlargeEdge.h"
#include "JQUI/Views/UIView+JQRoundCorner.h"
#include "JQWebImage/Loader/KVImageCache.h"
#include "support/TestSupport.h"
#include "support/ViewsTestSupport.h"

namespace {
using ViewHelperTest = views_test::ViewsTest;
}

// The extras belong to the fitting step, not to the current frame. A second fit that started from
// the frame would come out 40 wider than the text instead of 20.
TEST_F(ViewHelperTest, SizeToFitAddsTheExtraWidthAndHeight) {
    auto label = std::make_shared<UILabel>();
    label->setText("预约商品");
    const CGSize fitted = label->sizeThatFits(CGSizeZero);

    setEnlargeEdgeWithWidth(*label, 20, 6);
    label->sizeToFit();
    EXPECT_DOUBLE_EQ(label->frame().size.width, fitted.width + 20);
    EXPECT_DOUBLE_EQ(label->frame().size.height, fitted.height + 6);
    label->sizeToFit();
    EXPECT_DOUBLE_EQ(label->frame().size.width, fitted.width + 20) << "each fit starts from the text again";
    // The enlarged rect adds the extras to the current bounds, which already include them after
    // the fit, so its width here is the text's plus 40.
    EXPECT_EQ(enlargedRect(*label).size, CGSizeMake(label->bounds().size.width + 20, label->bounds().size.height + 6));

    auto plain = std::make_shared<UILabel>();
    plain->setText("预约商品");
    plain->sizeToFit();
    EXPECT_EQ(plain->frame().size, fitted) << "views without extras size as before";
    EXPECT_EQ(enlargedRect(*plain), plain->bounds());
}

// The recognizer is installed once and the callback behind it is swapped. A second recognizer
// would report the same tap twice.
TEST_F(ViewHelperTest, OneTapCallbackPerViewTheLastOneWins) {
    auto view = std::make_shared<UIView>(CGRectMake(40, 40, 100, 100));
    root->addSubview(view);
    std::vector<std::string> calls;
    addTapActionWithBlock(view, [&](UIGestureRecognizer&) { calls.push_back("first"); });
    addTapActionWithBlock(view, [&](UIGestureRecognizer& r) {
        EXPECT_EQ(r.state(), UIGestureRecognizerState::Ended);
        calls.push_back("second");
    });
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    driver.tap(view);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(ViewHelperTest, LongPressCallbackRunsOncePerPressWhenItBegins) {
    auto view = std::make_shared<UIView>(CGRectMake(40, 200, 100, 100));
    root->addSubview(view);
    int presses = 0;
    addLongPressActionWithBlock(view, [&](UIGestureRecognizer& r) {
        EXPECT_EQ(r.state(), UIGestureRecognizerState::Began);
        ++presses;
    });
    driver.longPress(view, 2.0);
    EXPECT_EQ(presses, 1) << "held for two seconds, reported once";
    // The replacement adds 10 so the total tells the outcomes apart: 11 means only the new
    // callback ran, 12 would mean the old one ran as well.
    addLongPressActionWithBlock(view, [&](UIGestureRecognizer&) { presses += 10; });
    EXPECT_EQ(view->gestureRecognizers().size(), 1u);
    driver.longPress(view, 1.0);
    EXPECT_EQ(presses, 11);
}

TEST_F(ViewHelperTest, RoundCornersFromTheListOfRadii) {
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 100, 60));
    struct Case {
        // Corner order is top-left, top-right, bottom-right, bottom-left, and a zero leaves that
        // corner square. {8, 0, 4, 0} therefore cuts (0.3, 0.3) and (99.7, 59.7) but keeps the
        // other two corners.
        std::vector<double> radii;
        bool masked;
        std::vector<CGPoint> cutAway;  // points outside the rounded outline
        std::vector<CGPoint> kept;
    };
    const std::vector<Case> cases = {
        {{8, 0, 4, 0}, true, {CGPointMake(0.3, 0.3), CGPointMake(99.7, 59.7)}, {CGPointMake(99.7, 0.3), CGPointMake(0.3, 59.7)}},
        {{8, 8, 8, 8}, true, {CGPointMake(0.5, 0.5), CGPointMake(99.5, 0.5), CGPointMake(0.5, 59.5), CGPointMake(99.5, 59.5)}, {}},
        {{0, 0, 0, 0}, false, {}, {}},
        {{0, 0, 0}, false, {}, {}},
    };
    for (const auto& c : cases) {
        // One view serves each case in turn, so the previous mask must go first; otherwise the
        // mask of the four 8s would still be there when the all-zero list is checked.
        removeCorner(*view);
        setJqRoundCorners(*view, c.radii);
        addCorner(*view);
        auto mask = std::dynamic_pointer_cast<CAShapeLayer>(view->layer()->mask());
        ASSERT_EQ(mask != nullptr, c.masked) << c.radii.size();
        if (!mask) continue;
        for (CGPoint p : c.cutAway) EXPECT_FALSE(CGPathContainsPoint(*mask->path, nullptr, p, false)) << p.x << "," << p.y;
        for (CGPoint p : c.kept) EXPECT_TRUE(CGPathContainsPoint(*mask->path, nullptr, p, false)) << p.x << "," << p.y;
    }
    removeCorner(*view);
    EXPECT_EQ(view->layer()->mask(), nullptr);
}

// Type 1 and "pro" map to each other, while an unknown name falls back to type 0. The file base
// puts the alternate name and a hyphen before the primary icon's name, and "@3x" after it.
TEST_F(ViewHelperTest, AlternateIconNamesAndFileBase) {
    EXPECT_EQ(UIApplication_alternateAppIconTypeForName(std::string("pro")), 1u);
    EXPECT_EQ(UIApplication_alternateAppIconTypeForName(std::string("other")), 0u);
    EXPECT_EQ(UIApplication_alternateAppIconNameForType(1), "pro");
    EXPECT_EQ(UIApplication_alternateAppIconNameForType(7), "");
    const std::string base = UIApplication_alternateAppIconFileBase(std::string("pro"));
    EXPECT_EQ(base, "pro-" + UIApplication_primaryIconName() + "@3x");
    EXPECT_EQ(UIApplication_alternateAppIconFileBase(std::string("")), UIApplication_primaryIconName() + "@3x");
    EXPECT_FALSE(UIApplication_isUsingAlternateIcon());
}

// The icon picture goes through the image loader's shared cache: read from
// the bundle once, then answered from memory, or from the cache's disk copy
// once memory has been let go.
TEST_F(ViewHelperTest, AlternateIconImagesAreKeptInTheImageCache) {
    kvtest::TempDir dir("kv-app-icon");
    // The bundle path and container root are global to the process, so both are remembered here
    // and restored at the end for the tests that follow.
    const std::string previousBundle = NSBundle::mainBundle()->bundlePath();
    const std::string previousContainer = KVAppContainer::root();
    KVAppContainer::setRoot((dir.path() / "container").string());
    const auto bundle = dir.path() / "korvane-mall.bundle";
    kvtest::writeFile(
        bundle / "Info.json",
        std::string(R"({"CFBundleIcons": {"CFBundlePrimaryIcon": {"CFBundleIconFiles": ["AppIcon60x60"]}}})"));
    const auto png = UIImagePNGRepresentation(UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(6, 6)));
    ASSERT_TRUE(png);
    const auto file = bundle / "pro-AppIcon60x60@3x.png";
    kvtest::writeFile(file, std::string(png->begin(), png->end()));
    // The bundle is switched only after its Info.json and picture exist, since the icon's file
    // name is built from the primary icon name listed there.
    NSBundle::setMainBundlePath(bundle.string());

    const std::string key = "pro-AppIcon60x60@3x.png";
    auto cache = KVImageCache::sharedImageCache();
    auto first = UIApplication_alternateAppIconImageForType(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache->imageFromMemoryCacheForKey(key), first);
    EXPECT_TRUE(cache->diskImageDataExistsWithKey(key));

    // With the bundle file gone, a later success can only come from the cache. Comparing with the
    // first pointer shows that the very same object came back from memory.
    std::filesystem::remove(file);
    EXPECT_EQ(UIApplication_alternateAppIconImageForName(std::string("pro")), first) << "from memory";
    cache->clearMemory();
    auto fromDisk = UIApplication_alternateAppIconImageForName(std::string("pro"));
    ASSERT_TRUE(fromDisk) << "from the disk copy";
    // An image read from disk is a newly decoded object, so it is compared by pixel width instead
    // of by pointer.
    EXPECT_EQ(fromDisk->pixelWidth(), first->pixelWidth());
    // Both cache levels are emptied while the container root still points at the temporary
    // directory, so this key does not linger in the shared cache for other tests.
    cache->clearDisk();
    cache->clearMemory();
    NSBundle::setMainBundlePath(previousBundle);
    KVAppContainer::setRoot(previousContainer);
}
