/*
 * Checks how a badge finds its width and how it shows a count. Without the increment mode the
 * outer image and the badge follow the measured text plus padding, and the inner image is a little
 * narrower. In increment mode the images keep the widths they have and change by a fixed step for
 * each character gained or lost, so the order of the setters decides the starting widths. The last
 * test puts a badge in a window and renders it to a picture.
 */
#include <gtest/gtest.h>

#include "JQFoundation/UIImage+JQColor.h"
#include "LWUI/Badge/LWBadgeTextView.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/TestSupport.h"

namespace {

class BadgeTextViewTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override { KVTestDriver::resetUIState(); }
};

}  // namespace

TEST_F(BadgeTextViewTest, PaddingSizesTheOuterImageAndTheBadgeFromTheText) {
    LWBadgeTextView badge;
    EXPECT_EQ(badge.frame(), CGRectMake(0, 0, 22, 22));
    badge.setText("8");
    // The width is read from the label, so the expectations hold for whatever font is in use.
    const CGFloat text = badge.textLabel()->frame().size.width;
    ASSERT_GT(text, 0);
    badge.setTextPadding(4);
    // The padding counts on both sides: 2 × 4 = 8.
    EXPECT_EQ(badge.outerImageView()->frame().size.width, text + 8);
    EXPECT_EQ(badge.frame().size.width, text + 8);
    badge.setInnerImageViewPadding(1.5);
    // The inner image stays 1.5 points inside the outer one on each side: 8 - 3 = 5.
    EXPECT_EQ(badge.innerImageView()->frame().size.width, text + 5);
    badge.layoutIfNeeded();
    for (const auto& view : {std::static_pointer_cast<UIView>(badge.textLabel()),
                             std::static_pointer_cast<UIView>(badge.innerImageView()),
                             std::static_pointer_cast<UIView>(badge.outerImageView())})
        EXPECT_EQ(view->center(), CGPointMake(badge.bounds().size.width / 2, 11));
}

TEST_F(BadgeTextViewTest, ImagesGrowAndShrinkByTheIncrementPerCharacter) {
    LWBadgeTextView badge;
    badge.setNeedWidthIncrement(true);
    badge.setIncrementWidth(6);
    badge.setText("5");  // from no text: widths kept
    badge.setTextPadding(4);
    badge.setInnerImageViewPadding(1);
    // Both widths belong to a one-character text. The changes in the table are measured from here,
    // not from the step before.
    const CGFloat outer = badge.outerImageView()->frame().size.width;
    const CGFloat inner = badge.innerImageView()->frame().size.width;
    struct Step {
        const char* text;
        // Two characters more than one give 2 × 6 = 12, and a text of the same length changes
        // nothing. The empty text takes one step off, and the "1" after it keeps that width,
        // because a change from no text moves nothing.
        CGFloat change;
    } steps[] = {{"9", 0}, {"10", 6}, {"9", 0}, {"999", 12}, {"99+", 12}, {"", -6}, {"1", -6}};
    for (const auto& s : steps) {
        badge.setText(s.text);
        EXPECT_EQ(badge.outerImageView()->frame().size.width, outer + s.change) << "\"" << s.text << "\"";
        EXPECT_EQ(badge.innerImageView()->frame().size.width, inner + s.change) << "\"" << s.text << "\"";
    }
}

TEST_F(BadgeTextViewTest, ACountShowsTheBadgeEvenAtZero) {
    auto window = std::make_shared<UIWindow>();
    window->makeKeyAndVisible();
    auto badge = std::make_shared<LWBadgeTextView>(CGRectMake(100, 100, 22, 22));
    badge->outerImageView()->setImage(UIImage_imageWithColorSize(UIColor::whiteColor(), CGSizeMake(22, 18)));
    badge->innerImageView()->setImage(UIImage_imageWithColorSize(UIColor::redColor(), CGSizeMake(20, 16)));
    badge->outerImageView()->setFrame(CGRectMake(0, 0, 22, 18));
    badge->innerImageView()->setFrame(CGRectMake(0, 0, 20, 16));
    window->addSubview(badge);
    // Hidden first, so that the check below proves that setting a count shows the badge.
    badge->setHidden(true);
    badge->setCount(0);
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->text(), "0");
    KVTestDriver driver;
    EXPECT_TRUE(driver.findByText("0"));
    badge->setNeedWidthIncrement(true);
    badge->setIncrementWidth(7);
    // From "0" to "128" two characters are added: 2 × 7 = 14, so the outer image grows from 22 to
    // 36. The frame set next has that width.
    badge->setCount(128);
    badge->setFrame(CGRectMake(100, 100, 36, 22));
    badge->layoutIfNeeded();
    EXPECT_EQ(badge->outerImageView()->frame().size.width, 22 + 14);
    ASSERT_TRUE(driver.renderToPNG((kvtest::pictureDir("LWUI") / "badge.png").string()));
}
