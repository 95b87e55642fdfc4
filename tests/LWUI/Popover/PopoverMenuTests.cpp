// The popover menus as a person meets them: opened from an anchor in every
// arrow direction in a modal window, an item chosen, dismissed by a tap
// outside; and the bubble's outline, the rows' settings and the windows'
// lifetimes that those depend on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Graphics/UIBezierPath.h"
#include "LWUI/Modal/LWModalMenu.h"
#include "LWUI/Popover/LWPopoverMenu.h"
#include "LWUI/Popover/LWTextPopoverMenu.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/KVViewRenderer.h"
#include "UIKit/UIKit.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "support/TestSupport.h"

namespace {

std::shared_ptr<UIImage> solid(size_t w, size_t h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba(w * h * 4);
    for (size_t i = 0; i < w * h; ++i) {
        rgba[i * 4] = r, rgba[i * 4 + 1] = g, rgba[i * 4 + 2] = b, rgba[i * 4 + 3] = 255;
    }
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(w, h, rgba.data()));
}

bool hasLineTo(const CGPath& path, CGPoint p) {
    for (const auto& e : path.elements()) {
        if (e.type == kCGPathElementAddLineToPoint && std::abs(e.points[0].x - p.x) < 1e-6 &&
            std::abs(e.points[0].y - p.y) < 1e-6) {
            return true;
        }
    }
    return false;
}

void drawPass(LWPopoverMenu& menu) {
    UIGraphicsBeginImageContextWithOptions(menu.bounds().size, false, 1);
    menu.drawRect(menu.bounds());
    UIGraphicsEndImageContext();
}

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        driver.settle(5);
    }
    KVTestDriver driver;
};

// The arrow's tip points at the anchor's centre, or at the middle of its
// edge when the base and the corner radius do not fit beside it; the table
// gives the arrow its room.
TEST_F(PopoverTest, OutlineAndTableFollowTheArrow) {
    struct Case {
        const char* record;
        long direction;
        CGRect anchor;
        CGPoint tip;        // in the menu, (NAN, NAN) for none
        CGRect tableFrame;  // insets 4 on every side, arrow 10 deep
    } cases[] = {
        {"up at the anchor", 0, {{140, 180}, {20, 20}}, {50, 0}, {{4, 14}, {152, 102}}},
        {"up near a corner", 0, {{92, 180}, {20, 20}}, {80, 0}, {{4, 14}, {152, 102}}},
        {"down at the anchor", 1, {{190, 330}, {20, 20}}, {100, 120}, {{4, 4}, {152, 102}}},
        {"down past the edge", 1, {{300, 330}, {20, 20}}, {80, 120}, {{4, 4}, {152, 102}}},
        {"left at the anchor", 2, {{60, 250}, {20, 20}}, {0, 60}, {{14, 4}, {142, 112}}},
        {"right near a corner", 3, {{270, 195}, {20, 20}}, {160, 60}, {{4, 4}, {142, 112}}},
    };
    for (const Case& c : cases) {
        auto menu = LWPopoverMenu::initWithFrameArrowDirection(CGRectMake(100, 200, 160, 120), c.direction);
        menu->setCornerRadius(6);
        menu->setMenuEdgeInsets(UIEdgeInsetsMake(4, 4, 4, 4));
        menu->showFromRectAnimated(c.anchor, false);
        drawPass(*menu);
        ASSERT_TRUE(menu->kvOutline()) << c.record;
        EXPECT_TRUE(hasLineTo(*menu->kvOutline(), c.tip)) << c.record;
        EXPECT_EQ(menu->menuTableView()->frame(), c.tableFrame) << c.record;
        EXPECT_EQ(menu->clipView()->backgroundShapePath(), menu->kvOutline()) << c.record;
    }
    // Outside 0-3: no arrow, no inset, and the table keeps its frame.
    auto odd = LWPopoverMenu::initWithFrameArrowDirection(CGRectMake(0, 0, 100, 50), 7);
    const CGRect before = odd->menuTableView()->frame();
    drawPass(*odd);
    EXPECT_EQ(odd->menuTableView()->frame(), before);
    EXPECT_TRUE(CGPathContainsPoint(*odd->kvOutline(), nullptr, CGPointMake(1, 1), false));
    // Square corners have no arcs; without an arrow the bubble is the bounds.
    for (const auto& e : odd->kvOutline()->elements()) EXPECT_NE(e.type, kCGPathElementAddCurveToPoint);
    odd->setNeedArrow(false);
    odd->setMenuEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4));
    drawPass(*odd);
    EXPECT_EQ(odd->menuTableView()->frame(), CGRectMake(2, 1, 94, 46));
}

TEST_F(PopoverTest, OnlyRealChangesRedraw) {
    auto menu = LWPopoverMenu::initWithFrameArrowDirection(CGRectMake(0, 0, 100, 80), 0);
    const auto image = solid(2, 2, 9, 9, 9);
    menu->setBackgroundImage(image);
    uint64_t g = menu->kvDisplayGeneration();
    menu->setMenuEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 0));
    menu->setArrowDirection(0);
    EXPECT_EQ(menu->kvDisplayGeneration(), g) << "equal values redrew";
    // The same anchor fades again (alpha changes) but draws no new outline.
    drawPass(*menu);
    const auto outline = menu->kvOutline();
    menu->showFromRectAnimated(CGRectZero, true);
    menu->setCornerRadius(10);  // stored only
    EXPECT_EQ(menu->kvOutline(), outline);
    const uint64_t clip = menu->clipView()->kvDisplayGeneration();
    menu->setBackgroundImage(image);
    EXPECT_EQ(menu->clipView()->kvDisplayGeneration(), clip);
    menu->setBackgroundColor(UIColor::whiteColor());
    EXPECT_GT(menu->kvDisplayGeneration(), g) << "a colour always redraws";
    g = menu->kvDisplayGeneration();
    menu->showFromRectAnimated(CGRectMake(5, 5, 5, 5), true);
    EXPECT_GT(menu->kvDisplayGeneration(), g);
    driver.settle(1);
    EXPECT_EQ(menu->alpha(), 1);
    EXPECT_EQ(menu->fromRect(), CGRectMake(5, 5, 5, 5));
    menu->hideAnimated(false);
    EXPECT_EQ(menu->alpha(), 0);
}

class Chooser : public LWPopoverMenuDelegate {
public:
    std::vector<long> chosen;
    void popoverMenuDidSelectRowAtIndex(LWPopoverMenu&, long index) override { chosen.push_back(index); }
};

// A controller-like owner that is also the menu's delegate.
class Owner : public LWPopoverMenuDelegate {
public:
    std::shared_ptr<LWTextPopoverMenu> menu;
    void popoverMenuDidSelectRowAtIndex(LWPopoverMenu&, long) override {}
};

TEST_F(PopoverTest, RowsCarryTheMenusSettings) {
    auto menu = LWTextPopoverMenu::initWithFrameTextsArrowDirection(CGRectMake(0, 0, 120, 100), {"A", "B", "C"}, 0);
    menu->setLineOpacity(-0.5);
    EXPECT_EQ(menu->lineOpacity(), 0);
    menu->setLineOpacity(1.7);
    EXPECT_EQ(menu->lineOpacity(), 1);
    const UIFont font = menu->textFont();
    menu->setTextFont(UIFont::boldSystemFontOfSize(12));
    EXPECT_TRUE(menu->textFont().isEqual(font)) << "a font of the same size is ignored";
    menu->setTextFont(UIFont::systemFontOfSize(15));
    EXPECT_EQ(menu->textFont().pointSize(), 15);

    UITableView* table = menu->menuTableView().get();
    std::vector<bool> hidden;
    for (long row = 0; row < 3; ++row) {
        auto cell = std::dynamic_pointer_cast<LWTextTableViewCell>(
            menu->tableViewCellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0)));
        ASSERT_TRUE(cell);
        cell->layoutIfNeeded();
        hidden.push_back(cell->line()->isHidden());
        EXPECT_EQ(cell->itemLabel()->font().pointSize(), 15);
        EXPECT_EQ(cell->selectedBackgroundView()->frame().size.height, 30) << "the whole row";
    }
    EXPECT_EQ(hidden, (std::vector<bool>{false, false, true}));
    LWTextTableViewCell bare(UITableViewCellStyle::Default, "x");
    EXPECT_EQ(bare.lineOpacity, 0) << "an unconfigured cell shows no line";

    auto images = LWImageAndTextPopoverMenu::initWithFrameImagesTextsArrowDirection(
        CGRectMake(0, 0, 150, 120), {solid(10, 10, 1, 2, 3), solid(10, 10, 3, 2, 1)}, {"one", "two", "three"}, 1);
    EXPECT_EQ(images->tableViewNumberOfRowsInSection(images->menuTableView().get(), 0), 2);
    for (long row = 0; row < 2; ++row) {
        auto cell = images->tableViewCellForRowAtIndexPath(images->menuTableView().get(), NSIndexPath::indexPathForRow(row, 0));
        auto c = std::dynamic_pointer_cast<LWImageAndTextTableViewCell>(cell);
        ASSERT_TRUE(c);
        EXPECT_FALSE(c->line()->isHidden()) << "the hidden line belongs to index 2";
        EXPECT_EQ(c->selectedBackgroundView()->frame().size.height, 40 - 1) << "the separator stays visible";
    }

    // The menu does not keep its delegate alive.
    auto owner = std::make_shared<Owner>();
    owner->menu = LWTextPopoverMenu::initWithFrameTextsArrowDirection(CGRectMake(0, 0, 100, 60), {"x"}, 0);
    owner->menu->setMenuDelegate(owner);
    std::weak_ptr<Owner> weakOwner = owner;
    owner.reset();
    EXPECT_TRUE(weakOwner.expired()) << "the menu leaked its owner";
}

// A white triangle of 16 x 8 points (8 x 16 for the sides) whose tip points
// the way of the arrow: the arrow picture of an arrow-image menu.
std::shared_ptr<UIImage> arrowPicture(long direction) {
    const bool vertical = direction == LWPopoverArrowDirectionUp || direction == LWPopoverArrowDirectionDown;
    const CGSize size = vertical ? CGSizeMake(16, 8) : CGSizeMake(8, 16);
    UIGraphicsBeginImageContextWithOptions(size, false, 3);
    UIBezierPath triangle;
    switch (direction) {
    case LWPopoverArrowDirectionUp:
        triangle.moveToPoint(CGPointMake(0, 8)), triangle.addLineToPoint(CGPointMake(8, 0));
        triangle.addLineToPoint(CGPointMake(16, 8));
        break;
    case LWPopoverArrowDirectionDown:
        triangle.moveToPoint(CGPointMake(0, 0)), triangle.addLineToPoint(CGPointMake(8, 8));
        triangle.addLineToPoint(CGPointMake(16, 0));
        break;
    case LWPopoverArrowDirectionLeft:
        triangle.moveToPoint(CGPointMake(8, 0)), triangle.addLineToPoint(CGPointMake(0, 8));
        triangle.addLineToPoint(CGPointMake(8, 16));
        break;
    default:
        triangle.moveToPoint(CGPointMake(0, 0)), triangle.addLineToPoint(CGPointMake(8, 8));
        triangle.addLineToPoint(CGPointMake(0, 16));
        break;
    }
    triangle.closePath();
    CGContextSetFillColorWithColor(UIGraphicsGetCurrentContext(), UIColor::whiteColor().CGColor());
    triangle.fill();
    auto picture = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return picture;
}

// The two menus the screen tests open, with three rows reporting to chooser
// and the menu against the anchor's side at `frame`: the text menu in an
// animation window with its drawn arrow, or the image-and-text menu in an
// arrow-image window (the arrow picture stands outside that menu, which
// leaves it room).
struct TestMenu {
    std::shared_ptr<LWPopoverMenu> menu;
    std::shared_ptr<LWModalAnimationMenu> modal;
};
TestMenu makeTestMenu(bool withImages, long direction, CGRect frame, const std::shared_ptr<Chooser>& chooser) {
    const std::vector<std::string> texts = {"Share", "Copy link", "Report"};
    if (!withImages) {
        auto menu = LWTextPopoverMenu::initWithFrameTextsArrowDirection(frame, texts, direction);
        menu->setCornerRadius(6);
        menu->setMenuDelegate(chooser);
        return {menu, LWModalAnimationMenu::initWithMenu(menu)};
    }
    if (direction == LWPopoverArrowDirectionUp) frame.origin.y += 8;
    if (direction == LWPopoverArrowDirectionLeft) frame.origin.x += 8;
    if (direction == LWPopoverArrowDirectionDown || direction == LWPopoverArrowDirectionUp) {
        frame.size.height -= 8;
    } else {
        frame.size.width -= 8;
    }
    const std::vector<std::shared_ptr<UIImage>> icons = {solid(16, 16, 230, 60, 40), solid(16, 16, 40, 140, 230),
                                                         solid(16, 16, 60, 180, 90)};
    auto menu = LWImageAndTextPopoverMenu::initWithFrameImagesTextsArrowDirection(frame, icons, texts, direction);
    menu->setCellHeight(28);
    menu->setPadding(10);
    menu->setLineLeftPadding(10);
    menu->setCornerRadius(6);
    menu->setMenuDelegate(chooser);
    auto arrowMenu = LWImageArrowMenu::initWithMenu(menu);
    arrowMenu->setArrowImage(arrowPicture(direction));
    return {menu, arrowMenu};
}

// Opens each menu from a button in each arrow direction (the text menu in an
// animation window with its drawn arrow, the image-and-text menu in an
// arrow-image window), takes a picture, chooses an item, then closes the
// menu with a tap outside it.
TEST_F(PopoverTest, OpenChooseAndDismissInEveryDirection) {
    const auto pictures = kvtest::pictureDir("LWUIPopover");
    auto app = std::make_shared<UIWindow>();
    app->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
    auto anchor = UIButton::buttonWithType(UIButtonType::Custom);
    anchor->setFrame(CGRectMake(150, 380, 75, 40));
    anchor->setBackgroundColor(UIColor::orangeColor());
    anchor->setTitle("More", UIControlStateNormal);
    app->addSubview(anchor);
    app->makeKeyAndVisible();
    driver.runUntilIdle();
    struct Case {
        const char* name;
        long direction;
        CGRect frame;  // the menu against the anchor's side
    } cases[] = {
        {"up", 0, {{127, 420}, {120, 100}}},
        {"down", 1, {{127, 280}, {120, 100}}},
        {"left", 2, {{225, 350}, {130, 100}}},
        {"right", 3, {{20, 350}, {130, 100}}},
    };
    for (const bool withImages : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = std::string(withImages ? "image-menu-" : "menu-") + c.name;
            auto chooser = std::make_shared<Chooser>();
            std::shared_ptr<LWModalAnimationMenu> modal = makeTestMenu(withImages, c.direction, c.frame, chooser).modal;
            std::weak_ptr<LWModalAnimationMenu> weakModal = modal;
            auto outside = std::make_shared<UITapGestureRecognizer>();
            outside->addActionBlock([weakModal](UIGestureRecognizer&) {
                if (auto m = weakModal.lock()) m->hide();
            });
            modal->addGestureRecognizer(outside);
            modal->showFromRect(anchor->frame());
            modal.reset();  // the shown window keeps itself
            driver.settle(1);
            ASSERT_FALSE(weakModal.expired()) << name;
            EXPECT_TRUE(weakModal.lock()->isKeyWindow()) << name;
            if (withImages) {
                // The arrow picture touches the anchor's side it points at.
                const CGRect arrow =
                    std::dynamic_pointer_cast<LWImageArrowMenu>(weakModal.lock())->arrowImageView()->frame();
                const CGRect a = anchor->frame();
                const CGFloat gap = c.direction == 0   ? arrow.origin.y - CGRectGetMaxY(a)
                                    : c.direction == 1 ? a.origin.y - CGRectGetMaxY(arrow)
                                    : c.direction == 2 ? arrow.origin.x - CGRectGetMaxX(a)
                                                       : a.origin.x - CGRectGetMaxX(arrow);
                EXPECT_EQ(gap, 0) << name << ": " << NSStringFromCGRect(arrow);
            }
            KVTestDriver screen;
            ASSERT_TRUE(screen.renderScreenToPNG((pictures / (name + ".png")).string())) << name;

            // Choosing an item tells the delegate and leaves the menu up.
            ASSERT_TRUE(driver.tapText("Copy link")) << name;
            EXPECT_EQ(chooser->chosen, std::vector<long>{1}) << name;
            EXPECT_FALSE(weakModal.expired()) << name;
            // A tap outside reaches the modal window, not the app's button.
            auto anchorTapped = std::make_shared<bool>(false);
            anchor->addActionForControlEvents([anchorTapped](UIControl&) { *anchorTapped = true; },
                                              UIControlEventTouchUpInside);
            driver.tap(CGPointMake(30, 150));
            driver.settle(1);
            EXPECT_TRUE(weakModal.expired()) << name << ": the menu did not close";
            EXPECT_TRUE(app->isKeyWindow()) << name << ": the app's window is not key again";
            EXPECT_FALSE(*anchorTapped) << name;
        }
    }
}

// A finger held on a row shows that row in the menu's highlight colour (the
// platform's light grey) over the white bubble; lifting it chooses the row
// and the highlight goes.
//
// The pictures are of the menu's clip view, which holds all the menu shows
// (the bubble masked to its outline and the rows). A picture of the screen
// would run the menu's drawing pass again, and that pass reloads the table,
// which drops the highlight of the touched row: a phone would not redraw the
// menu while the finger is down.
TEST_F(PopoverTest, TouchedRowIsHighlightedUntilLifted) {
    const auto pictures = kvtest::pictureDir("LWUIPopover");
    auto app = std::make_shared<UIWindow>();
    app->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
    app->makeKeyAndVisible();
    for (const bool withImages : {false, true}) {
        const std::string name = withImages ? "image-menu-row-touched" : "menu-row-touched";
        auto chooser = std::make_shared<Chooser>();
        const auto [menu, modal] =
            makeTestMenu(withImages, LWPopoverArrowDirectionUp, CGRectMake(127, 420, 120, 100), chooser);
        modal->showFromRect(CGRectMake(150, 380, 75, 40));
        driver.settle(1);
        // The screen as it first shows: the menu has drawn its outline and
        // placed its table.
        ASSERT_TRUE(KVRenderScreenToContext(1)) << name;

        const auto cellOf = [&](const std::string& text) -> std::shared_ptr<UITableViewCell> {
            for (auto v = driver.findByText(text); v; v = v->superview()) {
                if (auto cell = std::dynamic_pointer_cast<UITableViewCell>(v)) return cell;
            }
            return nullptr;
        };
        const auto touched = cellOf("Copy link"), other = cellOf("Share");
        ASSERT_TRUE(touched && other) << name;
        const auto& clip = menu->clipView();
        const CGRect row = touched->convertRectToView(touched->bounds(), clip.get());
        const CGRect otherRow = other->convertRectToView(other->bounds(), clip.get());
        // Left of the text and the picture, halfway down the row.
        const auto sample = [](const CGContextRef& picture, CGRect r) {
            return picture->pixelAtPoint(CGPointMake(r.origin.x + 4, CGRectGetMidY(r)));
        };
        const auto grey = [](KVRGBA p) { return p.r == p.g && p.g == p.b && p.r > 160 && p.r < 180; };
        const auto white = [](KVRGBA p) { return p.r == 255 && p.g == 255 && p.b == 255; };

        const CGRect onScreen = touched->convertRectToView(touched->bounds(), nullptr);
        driver.touchDown(CGPointMake(CGRectGetMidX(onScreen), CGRectGetMidY(onScreen)));
        EXPECT_TRUE(touched->isHighlighted()) << name;
        EXPECT_TRUE(chooser->chosen.empty()) << name << ": chosen before the finger lifted";
        ASSERT_TRUE(KVRenderViewToPNG(clip, (pictures / (name + ".png")).string())) << name;
        auto down = KVRenderViewToContext(clip, 1);
        ASSERT_TRUE(down) << name;
        EXPECT_TRUE(grey(sample(down, row))) << name << ": the touched row is not highlighted";
        EXPECT_TRUE(white(sample(down, otherRow))) << name << ": another row is highlighted";
        EXPECT_EQ(down->pixelAtPoint(CGPointMake(0.5, 0.5)).a, 0) << name << ": the bubble's corner is not cut";

        driver.touchUp();
        EXPECT_EQ(chooser->chosen, std::vector<long>{1}) << name;
        EXPECT_FALSE(touched->isHighlighted()) << name;
        EXPECT_FALSE(touched->isSelected()) << name << ": the row stays selected";
        auto up = KVRenderViewToContext(clip, 1);
        ASSERT_TRUE(up) << name;
        EXPECT_TRUE(white(sample(up, row))) << name << ": the highlight stayed after the finger lifted";
        modal->hide();
        driver.settle(1);
    }
}

TEST_F(PopoverTest, ArrowImageSitsAgainstTheMenuEdge) {
    struct Case {
        const char* record;
        long direction;
        CGRect anchor;
        CGRect expected;  // in the window
    } cases[] = {
        {"up at the anchor", 0, {{140, 180}, {20, 20}}, {{144, 188}, {12, 12}}},
        {"up near a corner", 0, {{95, 180}, {10, 20}}, {{174, 188}, {12, 12}}},
        {"down", 1, {{140, 330}, {20, 20}}, {{144, 320}, {12, 12}}},
        {"left", 2, {{60, 250}, {20, 20}}, {{88, 254}, {12, 12}}},
        {"right centred", 3, {{270, 400}, {20, 20}}, {{260, 254}, {12, 12}}},
    };
    for (const Case& c : cases) {
        auto menu = LWPopoverMenu::initWithFrameArrowDirection(CGRectMake(100, 200, 160, 120), c.direction);
        menu->setCornerRadius(4);
        auto modal = LWImageArrowMenu::initWithMenu(menu);
        EXPECT_FALSE(menu->needArrow()) << c.record;
        EXPECT_EQ(modal->arrowImageView()->frame().size, CGSizeZero) << "no picture, nothing to see";
        modal->setArrowImage(solid(12, 12, 200, 0, 0));
        modal->showFromRect(c.anchor);
        EXPECT_EQ(modal->arrowImageView()->frame(), c.expected) << c.record;
        const CGRect placed = modal->arrowImageView()->frame();
        modal->setArrowImage(modal->arrowImage());
        EXPECT_EQ(modal->arrowImageView()->frame(), placed) << "the same picture re-places nothing";
        modal->hide();
        driver.settle(1);
    }
}

// The image-and-text menu in an arrow-image window, as a person sees it,
// with a row chosen (its highlight stops above the separator).
TEST_F(PopoverTest, ImageMenusOnScreen) {
    auto app = std::make_shared<UIWindow>();
    app->setBackgroundColor(UIColor::colorWithWhite(0.93, 1));
    app->makeKeyAndVisible();
    auto menu = LWImageAndTextPopoverMenu::initWithFrameImagesTextsArrowDirection(
        CGRectMake(200, 112, 150, 120), {solid(20, 20, 230, 60, 40), solid(20, 20, 40, 140, 230), solid(20, 20, 60, 180, 90)},
        {"Scan", "Add friend", "Pay"}, LWPopoverArrowDirectionUp);
    menu->setCornerRadius(6);
    menu->setPadding(14);
    menu->setLineLeftPadding(14);
    auto chooser = std::make_shared<Chooser>();
    menu->setMenuDelegate(chooser);
    auto modal = LWImageArrowMenu::initWithMenu(menu);
    modal->setArrowImage(arrowPicture(LWPopoverArrowDirectionUp));
    modal->showFromRect(CGRectMake(318, 60, 44, 44));
    driver.settle(1);
    KVTestDriver screen;
    const auto pictures = kvtest::pictureDir("LWUIPopover");
    ASSERT_TRUE(screen.renderScreenToPNG((pictures / "arrow-image-menu.png").string()));
    EXPECT_EQ(modal->arrowImageView()->frame().origin.y, 112 - 8);
    ASSERT_TRUE(driver.tapText("Add friend"));
    EXPECT_EQ(chooser->chosen, std::vector<long>{1});
    modal->hide();
    driver.settle(1);
    EXPECT_TRUE(modal->isHidden());
    EXPECT_TRUE(app->isKeyWindow());
}

TEST_F(PopoverTest, ModalMenuLivesWhileShownOnly) {
    auto menu = LWPopoverMenu::initWithFrameArrowDirection(CGRectMake(10, 10, 50, 50), 0);
    auto modal = LWModalMenu::initWithMenu(menu);
    std::weak_ptr<LWModalMenu> weak = modal;
    modal->hide();  // without a show: hidden, nothing to let go
    EXPECT_TRUE(modal->isHidden());
    modal->showFromRect(CGRectMake(20, 0, 10, 10));
    EXPECT_TRUE(modal->kvIsHoldingItself());
    modal.reset();
    ASSERT_FALSE(weak.expired());
    weak.lock()->hide();
    driver.settle(1);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
