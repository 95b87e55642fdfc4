// The feedback views on their own: the toast view's box, the loading
// view's states and buttons, the empty and error views' layout, the big
// loading cards; two of them rendered to PNG for a look by eye.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FeedbackTestSupport.h"
#include "JQUI/Feedback/JQBigLoadingView.h"
#include "JQUI/Views/JQButton.h"
#include "JQUI/Feedback/JQDotBigLoadingView.h"
#include "JQUI/Feedback/JQEmptyView.h"
#include "JQUI/Feedback/JQErrorView.h"
#include "JQFoundation/JQLayout.h"
#include "JQUI/Feedback/JQLoadingView.h"
#include "JQUI/Feedback/JQQueuingLoadingView.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/JQToastView.h"
#include "UIKit/KVViewRenderer.h"
#include "support/TestSupport.h"

namespace {

using feedback_test::FeedbackTest;

// Answers the loading view's reload request and counts it.
class ReloadCounter : public NSObject {
    // Gives the class its Objective-C style runtime entry; the OBJC_REGISTER line further down
    // adds the method to it.
    OBJC_CLASS(ReloadCounter, NSObject)
public:
    void loadingViewReload() { ++reloads; }
    int reloads = 0;
};

// Fills all four channels with 128, so the image is a half-transparent grey. The tests use it for
// its size alone: 40 x 30 takes 4800 bytes and is laid out as 40 x 30 points.
std::shared_ptr<UIImage> solidImage(size_t width, size_t height) {
    std::vector<uint8_t> rgba(width * height * 4, 128);
    return UIImage::imageWithCGImage(CGImage::createWithRGBA(width, height, rgba.data()));
}

// Recomputes the text size independently of the toast view, so the tests can predict its box.
// Font, line height, wrapping and baseline offset all feed the result; if the view's text style
// changes, these values must change with it.
CGRect measureToastText(const std::string& text) {
    // 14 points: the designed line height of 20 and baseline offset 0.8.
    NSAttributes attributes;
    attributes.font = JQStyleSpec::fontWithFontCode("14_regular");
    NSParagraphStyle paragraph;
    paragraph.alignment = NSTextAlignmentCenter;
    paragraph.lineBreakMode = NSLineBreakByCharWrapping;
    paragraph.minimumLineHeight = 20;
    attributes.paragraphStyle = paragraph;
    attributes.baselineOffset = 0.8;
    // The text may be as wide as the 260 box less 22 of padding on each side, 216 before scaling,
    // and as tall as it needs.
    return NSStringBoundingRectWithSize(text, CGSizeMake(JQScaledSize(260) - 2 * JQScaledSize(22), CGFLOAT_MAX),
                                        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingUsesFontLeading,
                                        attributes);
}

}  // namespace

// Binds the name loadingViewReload to the member function, so a message sent by that name reaches
// the counter.
OBJC_REGISTER(ReloadCounter, [](objc::Class* cls) { cls->addMethod("loadingViewReload", &ReloadCounter::loadingViewReload); });

namespace {

// ================================================================== toast view

class ToastViewTest : public FeedbackTest {};

// Checks the box at three lengths: one short line, text that must wrap, and no text.
TEST_F(ToastViewTest, TextBoxHugsShortTextAndWrapsLongTextAt260) {
    const CGRect shortText = measureToastText("已保存");
    auto small = JQToastView::toastWithTextWithActivity("已保存", false);
    // Padding is scaled first and the text width rounded up separately. With a scale factor of 1,
    // a text 41.3 wide gives 44 + 42 = 86.
    EXPECT_DOUBLE_EQ(small->frame().size.width, 2 * JQScaledSize(22) + std::ceil(shortText.size.width));
    EXPECT_DOUBLE_EQ(small->frame().size.height, 2 * JQScaledSize(16) + std::ceil(shortText.size.height));
    // Repeats the height check with a literal 20, so a mistake in the measuring helper cannot hide
    // one in the view. Unscaled, the box is 16 + 20 + 16 = 52 high.
    EXPECT_DOUBLE_EQ(small->frame().size.height, 2 * JQScaledSize(16) + 20) << "a line counts its designed 20 points";
    EXPECT_DOUBLE_EQ(small->textLabel()->center().y, small->frame().size.height / 2);
    EXPECT_EQ(small->layer()->cornerRadius(), 6);
    EXPECT_EQ(small->layer()->borderWidth(), 0.5);
    EXPECT_TRUE(small->clipsToBounds());
    EXPECT_EQ(small->iconImageView(), nullptr);

    // An unbroken run of letters has no word boundary, so it can fill the lines only if wrapping
    // works by character.
    const std::string longText(120, 'w');
    auto wide = JQToastView::toastWithTextWithActivity(longText, false);
    // Wrapping at any character fills the lines to within one character.
    EXPECT_LE(wide->frame().size.width, JQScaledSize(260));
    // A line ends when the next letter no longer fits, so the unused width is less than one
    // letter; 16 is the allowance for a 'w' at 14 points.
    EXPECT_GT(wide->frame().size.width, JQScaledSize(260) - 16);
    EXPECT_GT(wide->textLabel()->frame().size.height, 2 * shortText.size.height);
    // Zero lines means no limit in UIKit, which the wrapped text relies on.
    EXPECT_EQ(wide->textLabel()->numberOfLines(), 0u);
    EXPECT_EQ(wide->textLabel()->lineBreakMode(), NSLineBreakByCharWrapping);

    auto empty = JQToastView::toastWithTextWithActivity("", false);
    // With empty text the padding alone remains: 44 before scaling.
    EXPECT_DOUBLE_EQ(empty->frame().size.width, 2 * JQScaledSize(22));
}

TEST_F(ToastViewTest, IconTypesAddTheirIconAndHeight) {
    // Type 0 has no icon and serves as the baseline for the height comparison.
    auto plain = JQToastView::toastTextWithType("完成", 0);
    auto success = JQToastView::toastTextWithType("完成", 1);
    ASSERT_TRUE(success->iconImageView());
    // The icon adds a fixed 36 before scaling, whatever the text: a one-line box goes from 52 to
    // 88 at a scale factor of 1.
    EXPECT_DOUBLE_EQ(success->frame().size.height, plain->frame().size.height + JQScaledSize(36));
    EXPECT_DOUBLE_EQ(success->iconImageView()->frame().origin.y, JQScaledSize(19));
    EXPECT_DOUBLE_EQ(success->textLabel()->frame().origin.y, CGRectGetMaxY(success->iconImageView()->frame()) + JQScaledSize(8));
    EXPECT_EQ(JQToastView::iconNameForType(1), "toast_success_ic");
    EXPECT_EQ(JQToastView::iconNameForType(2), "toast_failure_ic");
    EXPECT_EQ(JQToastView::iconNameForType(3), "toast_prompt_ic");
    // Type 7 gets the same icon name as type 3, while type 0 gives an empty name.
    EXPECT_EQ(JQToastView::iconNameForType(7), "toast_prompt_ic");
    EXPECT_EQ(JQToastView::iconNameForType(0), "");
}

// Covers the spinner beside a text and the spinner alone; these two have quite different boxes.
TEST_F(ToastViewTest, SpinnerVariants) {
    auto light = JQToastView::toastWithTextWithActivity("加载中", true);
    ASSERT_TRUE(light->activityIndicator());
    EXPECT_TRUE(light->activityIndicator()->isAnimating());
    // This height is a fixed 30 before scaling and does not come from the text height and padding
    // used for plain toasts.
    EXPECT_DOUBLE_EQ(light->frame().size.height, JQScaledSize(30));
    EXPECT_DOUBLE_EQ(light->activityIndicator()->frame().origin.x, JQScaledSize(25));
    // Spinner and text share one row: the text starts at 25 + 18 + 8 = 51 before scaling. Each
    // part is scaled on its own, as in the expectation.
    EXPECT_DOUBLE_EQ(light->textLabel()->frame().origin.x,
                     light->activityIndicator()->frame().origin.x + JQScaledSize(18) + JQScaledSize(8));

    auto bare = JQToastView::toastWithActivity();
    // The bare spinner's toast has no size of its own; the spinner is centred on its origin and so
    // reaches outside the bounds.
    EXPECT_EQ(bare->frame().size, CGSizeZero);
    ASSERT_TRUE(bare->activityIndicator());
    EXPECT_TRUE(bare->activityIndicator()->isAnimating());
    EXPECT_EQ(bare->activityIndicator()->center(), CGPointZero);
    // These toasts were never added to the host, so the test stops their spinners itself.
    bare->activityIndicator()->stopAnimating();
    light->activityIndicator()->stopAnimating();
}

// ================================================================== loading view

class LoadingViewTest : public FeedbackTest {
protected:
    // The base SetUp has to come first, since it creates the host that the view is added to. The
    // view covers the host exactly, so both share coordinates.
    void SetUp() override {
        FeedbackTest::SetUp();
        view = JQLoadingView::create(CGRectMake(0, 0, 375, 600));
        host->addSubview(view);
        counter = std::make_shared<ReloadCounter>();
        view->setDelegate(counter);
    }
    // Stops the spinner while the view is still at hand, then undoes the device profile that one
    // test changes. The base TearDown goes last because it drops the host, which still holds the
    // view.
    void TearDown() override {
        view->stopAnimating();
        view.reset();
        counter.reset();
        KVDeviceProfile::resetCurrent();
        FeedbackTest::TearDown();
    }
    std::shared_ptr<JQLoadingView> view;
    // The fixture keeps the delegate alive; a test can drop this pointer to see how the view copes
    // without one.
    std::shared_ptr<ReloadCounter> counter;
};

// No setState call is made here, so these are the values straight after creation.
TEST_F(LoadingViewTest, NewViewSpinsWithoutASetState) {
    EXPECT_EQ(view->state(), JQLoadingViewStateLoading);
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
    EXPECT_FALSE(view->activityIndicator()->isHidden());
    EXPECT_TRUE(view->containerView()->isHidden());
    EXPECT_TRUE(view->errorRetryButton()->isHidden());
    EXPECT_TRUE(view->networkErrorButton()->isHidden());
    // The centre of a 375 x 600 view: 375 / 2 = 187.5 and 600 / 2 = 300.
    EXPECT_EQ(view->activityIndicator()->center(), CGPointMake(187.5, 300));
}

// Walks one view through the states in turn without recreating it, so each case also checks that
// nothing is left over from the state before.
TEST_F(LoadingViewTest, EveryStateShowsItsTextAndButtons) {
    struct Case {
        unsigned long long state;
        std::string text;
        bool retry;
    };
    const std::vector<Case> cases = {
        {JQLoadingViewStateEmpty, "抱歉，没有找到商品", false},
        {JQLoadingViewStateServerBusy, "太火爆了，请稍后再试", true},
        {JQLoadingViewStateNetworkError, "网络状态待提升，点击重试", true},  // the network is reachable
        {JQLoadingViewStateLongQueue, "前方排队人数较多，请重试", true},
    };
    for (const auto& c : cases) {
        view->setState(c.state);
        view->setState(c.state);  // a repeated state changes nothing
        EXPECT_EQ(view->label()->text(), c.text);
        EXPECT_FALSE(view->containerView()->isHidden());
        EXPECT_FALSE(view->activityIndicator()->isAnimating());
        EXPECT_TRUE(view->activityIndicator()->isHidden());
        // The state number is printed on failure, because the loop would otherwise not tell which
        // case broke.
        EXPECT_EQ(!view->errorRetryButton()->isHidden(), c.retry) << c.state;
        EXPECT_TRUE(view->networkErrorButton()->isHidden());
    }
    // Layout: the retry button 13 below the text, centred, 80 x 32.
    view->setState(JQLoadingViewStateServerBusy);
    const CGRect retry = view->errorRetryButton()->frame();
    EXPECT_EQ(retry.size, CGSizeMake(80, 32));
    EXPECT_DOUBLE_EQ(CGRectGetMidX(retry), 187.5);
    // The button hangs from the container's bottom edge, so it moves down when the text gets
    // taller.
    EXPECT_DOUBLE_EQ(retry.origin.y, CGRectGetMaxY(view->containerView()->frame()) + 13);
    // The container's middle sits 18 above the view's, at 282, while the button lies below the
    // container.
    EXPECT_DOUBLE_EQ(CGRectGetMidY(view->containerView()->frame()), 300 - 18);

    // Back to the spinner, restarted from an empty arc.
    view->setState(JQLoadingViewStateLoading);
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
    // Read before the clock moves: any later and the arc would already have grown.
    EXPECT_EQ(view->activityIndicator()->headAnglePer(), 0);
    EXPECT_TRUE(view->errorRetryButton()->isHidden());

    // Unknown states only show the container.
    view->setState(9);
    EXPECT_FALSE(view->containerView()->isHidden());
    EXPECT_TRUE(view->activityIndicator()->isAnimating());
}

TEST_F(LoadingViewTest, NetworkStateFollowsReachabilityWhileShown) {
    auto reachability = KVReachability::sharedReachability();
    // The status is set before the state, so this part checks the choice of button on entering the
    // state; the later changes check the notifications.
    reachability->setStatus(KVReachabilityStatus::NotReachable);
    view->setState(JQLoadingViewStateNetworkError);
    EXPECT_FALSE(view->networkErrorButton()->isHidden());
    EXPECT_TRUE(view->errorRetryButton()->isHidden());
    EXPECT_EQ(view->networkErrorButton()->frame().size, CGSizeMake(107, 32));

    reachability->setStatus(KVReachabilityStatus::ReachableViaWWAN);
    // The status change takes effect on the view once the driver has run, so the buttons are
    // checked after this call.
    driver.runUntilIdle();
    EXPECT_TRUE(view->networkErrorButton()->isHidden());
    EXPECT_FALSE(view->errorRetryButton()->isHidden());
    reachability->setStatus(KVReachabilityStatus::NotReachable);
    driver.runUntilIdle();
    EXPECT_FALSE(view->networkErrorButton()->isHidden());

    // Other states ignore the notifications; unknown counts as reachable.
    view->setState(JQLoadingViewStateServerBusy);
    // Comes straight from NotReachable, so a view that still listened in the server-busy state
    // would have something to react to.
    reachability->setStatus(KVReachabilityStatus::Unknown);
    driver.runUntilIdle();
    EXPECT_TRUE(view->networkErrorButton()->isHidden());
    EXPECT_FALSE(view->errorRetryButton()->isHidden());
    EXPECT_TRUE(JQLoadingView::shouldHideNetworkerrorButton());

    // Before system 10 the retry button is always offered.
    reachability->setStatus(KVReachabilityStatus::NotReachable);
    // Edits a copy of the current profile and installs it, so apart from the version the device
    // stays the same. The network is still down here, which leaves the version as the sole reason
    // for the result.
    auto old = KVDeviceProfile::current();
    old.systemVersion = "9.3.5";
    KVDeviceProfile::setCurrent(old);
    EXPECT_TRUE(JQLoadingView::shouldHideNetworkerrorButton());
}

TEST_F(LoadingViewTest, TapsReloadOnlyInErrorStatesAndEveryButtonDoesSomething) {
    view->setState(JQLoadingViewStateLoading);
    // Point (100, 100) is clear of both buttons, which sit below the middle of the view, so this
    // tap lands on the view's own area.
    driver.tap(CGPointMake(100, 100));
    view->setState(JQLoadingViewStateEmpty);
    driver.tap(CGPointMake(100, 100));
    EXPECT_EQ(counter->reloads, 0);

    view->setState(JQLoadingViewStateLongQueue);
    driver.tap(CGPointMake(100, 100));
    EXPECT_EQ(counter->reloads, 1);
    ASSERT_TRUE(driver.tap(view->errorRetryButton()));
    // One tap on the button adds exactly one reload: the view's own tap handling must not count it
    // a second time.
    EXPECT_EQ(counter->reloads, 2);

    // The solution button, shown without a network, retries too.
    KVReachability::sharedReachability()->setStatus(KVReachabilityStatus::NotReachable);
    // The network has to be down before the state is set, otherwise the retry button would be
    // showing and the solution button could not be tapped.
    view->setState(JQLoadingViewStateNetworkError);
    ASSERT_TRUE(driver.tap(view->networkErrorButton()));
    EXPECT_EQ(counter->reloads, 3);

    // A delegate that has gone away: taps do nothing.
    counter.reset();
    // There is nothing left to count with, so the test passes if this tap returns without a crash.
    // TearDown resets the empty pointer again, which does nothing.
    driver.tap(CGPointMake(100, 100));
}

// ================================================================== empty and error views

class EmptyErrorViewTest : public FeedbackTest {};

// Checks the layout at full scale, then at half scale, then what a text change does to the label.
TEST_F(EmptyErrorViewTest, EmptyViewCentresImageAndTextAboveTheMiddle) {
    auto empty = std::make_shared<JQEmptyView>(CGRectMake(0, 0, 375, 600), solidImage(40, 30), "暂无数据");
    empty->layoutIfNeeded();
    const CGRect image = empty->imageView()->frame();
    const CGRect label = empty->label()->frame();
    const CGRect container = empty->containerView()->frame();
    EXPECT_EQ(image.size, CGSizeMake(40, 30));
    EXPECT_DOUBLE_EQ(image.origin.x, 168);  // 167.5 rounded up to a whole point
    EXPECT_DOUBLE_EQ(label.origin.y, std::ceil(CGRectGetMaxY(image) + 18));
    // The container's middle is 17 above the view's, at about 283; the tolerance of 1 leaves room
    // for rounding to whole points.
    EXPECT_NEAR(CGRectGetMidY(container), 300 - 17, 1);
    EXPECT_EQ(container.size.height, 30 + label.size.height + 2);
    // Both sides are dereferenced, so the colours are compared by value and not by pointer.
    EXPECT_EQ(*empty->backgroundColor(), *JQStyleSpec::colorWithColorCode("#F1F1F1"));

    empty->setScale(0.5);
    empty->layoutIfNeeded();
    // The scale applies to the image, 40 x 30 becoming 20 x 15, while the 18-point gap to the text
    // stays as it was.
    EXPECT_EQ(empty->imageView()->frame().size, CGSizeMake(20, 15));
    EXPECT_DOUBLE_EQ(empty->label()->frame().origin.y, std::ceil(CGRectGetMaxY(empty->imageView()->frame()) + 18));

    // The counter shows whether the label was marked for redrawing: setting the same text must
    // leave it unchanged.
    const uint64_t before = empty->label()->kvDisplayGeneration();
    empty->setText("暂无数据");
    EXPECT_EQ(empty->label()->kvDisplayGeneration(), before);
    empty->setText("没有了");
    EXPECT_EQ(empty->label()->text(), "没有了");
}

// The button's place is fixed and the rest is stacked upwards from it: hint, then reason, then
// image. Each missing text lets the parts above it move down.
TEST_F(EmptyErrorViewTest, ErrorViewHangsFromTheButtonLine) {
    struct Case {
        // A missing string and an empty one are treated alike: both hide their label or button.
        // The last case covers the empty one.
        std::optional<std::string> title, subTitle, btnTitle;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, std::nullopt},
        {"定位失败", std::nullopt, "重试"},
        {"定位失败", "请检查设置", "重试"},
        {"定位失败", "请检查设置", ""},
    };
    for (const auto& c : cases) {
        auto config = std::make_shared<JQErrorViewConfig>();
        config->title = c.title;
        config->subTitle = c.subTitle;
        config->btnTitle = c.btnTitle;
        auto error = JQErrorView::create(CGRectMake(0, 0, 375, 600), config);
        const bool reason = c.title && !c.title->empty();
        const bool hint = c.subTitle && !c.subTitle->empty();
        EXPECT_EQ(error->errorReasonLabel()->isHidden(), !reason);
        EXPECT_EQ(error->hintLabel()->isHidden(), !hint);
        EXPECT_EQ(error->actionBtn()->isHidden(), !(c.btnTitle && !c.btnTitle->empty()));
        // The same frame is expected even when the button is hidden. It leaves 55 on each side: 55
        // + 265 + 55 = 375.
        EXPECT_EQ(error->actionBtn()->frame(), CGRectMake(55, 296, 265, 40));
        EXPECT_EQ(error->imageView()->frame().size, CGSizeMake(128, 128));

        const CGRect hintFrame = error->hintLabel()->frame();
        const CGRect reasonFrame = error->errorReasonLabel()->frame();
        // The hint ends 48 above the button's top, 296 - 48 = 248, and keeps that bottom edge when
        // it is hidden.
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(hintFrame), 248);
        // With a hint the reason ends 8 above it; without one it takes the hint's place and ends
        // at 248.
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(reasonFrame), hint ? hintFrame.origin.y - 8 : 248);
        // The image ends 37 above the topmost visible text. With neither text it is measured from
        // the button instead: 296 - 37 = 259.
        const CGFloat imageBottom = reason ? reasonFrame.origin.y - 37 : hint ? hintFrame.origin.y - 37 : 296 - 37;
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(error->imageView()->frame()), imageBottom);
        EXPECT_DOUBLE_EQ(CGRectGetMidX(error->imageView()->frame()), 187.5);
    }
}

TEST_F(EmptyErrorViewTest, ErrorButtonRunsTheHandler) {
    int taps = 0;
    auto config = std::make_shared<JQErrorViewConfig>();
    config->btnTitle = "重新加载";
    // Captures the local counter by reference, which is fine as long as taps happen inside this
    // test.
    config->btnTappedHandler = [&] { ++taps; };
    auto error = JQErrorView::create(host->bounds(), config);
    host->addSubview(error);
    ASSERT_TRUE(driver.tapText("重新加载"));
    EXPECT_EQ(taps, 1);
    // The view already exists when the shared config changes. That the count stays at 1 shows the
    // handler is looked up in the config at the time of the tap.
    config->btnTappedHandler = nullptr;  // a button without a handler is harmless
    driver.tapText("重新加载");
    EXPECT_EQ(taps, 1);
}

// ================================================================== large loading views

class LargeLoadingTest : public FeedbackTest {};

TEST_F(LargeLoadingTest, BigCardGrowsForLongCaptionsAndStaysCentred) {
    auto big = std::make_shared<JQBigLoadingView>(CGRectMake(0, 0, 375, 600));
    big->label()->setText("请稍候");
    // Refits the card inside the view and leaves the view's own frame alone, so it must be called
    // again after each caption change.
    big->sizeToFit();
    EXPECT_EQ(big->frame().size, CGSizeMake(375, 600));  // the view keeps its size
    // A short caption gets the minimum card height, 116 before scaling.
    EXPECT_DOUBLE_EQ(big->containerView()->frame().size.height, JQScaledSize(116));
    EXPECT_EQ(big->containerView()->center(), CGPointMake(187.5, 300));

    big->label()->setText(std::string(20, 'x') + "请稍候请稍候请稍候请稍候请稍候请稍候请稍候请稍候请稍候");
    big->sizeToFit();
    // The long caption sets the height: spinner bottom, plus label height, plus 24 of scaled
    // margin.
    const CGFloat expected = CGRectGetMaxY(big->activityIndicator()->frame()) +
                             big->label()->frame().size.height + JQScaledSize(24);
    // Makes sure the caption is long enough to pass the minimum; otherwise the next check would
    // not be testing growth.
    EXPECT_GT(expected, JQScaledSize(116));
    EXPECT_DOUBLE_EQ(big->containerView()->frame().size.height, expected);
    EXPECT_EQ(big->containerView()->center(), CGPointMake(187.5, 300));
}

TEST_F(LargeLoadingTest, DotCardIsAtLeast84AndQueueCardIsFixed) {
    auto dot = std::make_shared<JQDotBigLoadingView>(CGRectMake(0, 0, 375, 600));
    dot->sizeToFit();
    EXPECT_GE(dot->containerView()->frame().size.height, JQScaledSize(84));
    // The dots run without a start call, so the test ends them itself.
    EXPECT_TRUE(dot->dotImgeView()->isAnimating());
    dot->stopAnimating();
    EXPECT_FALSE(dot->dotImgeView()->isAnimating());

    // Two quite different holder sizes show that the card does not scale with the screen. For 320
    // x 480 its centre is at (160, 240), for 414 x 896 at (207, 448).
    for (CGSize size : {CGSizeMake(320, 480), CGSizeMake(414, 896)}) {
        auto holder = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
        auto queue = std::make_shared<JQQueuingLoadingView>(holder->bounds());
        holder->addSubview(queue);
        queue->layoutIfNeeded();
        EXPECT_EQ(queue->containerView()->frame().size, CGSizeMake(180, 190));
        EXPECT_EQ(queue->containerView()->center(), CGPointMake(size.width / 2, size.height / 2));
        // The inner loading view has the card's full size.
        EXPECT_EQ(queue->loadingView()->frame().size, CGSizeMake(180, 190));
    }
}

// ================================================================== rendered

TEST_F(FeedbackTest, ErrorPageAndToastRenderToPNG) {
    kvtest::TempDir dir("feedback-render");

    // The page is rendered on its own and never added to the host, so nothing behind it can affect
    // the pixels.
    auto page = JQLoadingView::create(CGRectMake(0, 0, 375, 600));
    page->setBackgroundColor(*JQStyleSpec::colorWithColorCode("#F1F1F1"));
    page->setState(JQLoadingViewStateServerBusy);
    const std::string pagePath = (dir.path() / "loading-error.png").string();
    ASSERT_TRUE(KVRenderViewToPNG(page, pagePath, 2));
    EXPECT_GT(std::filesystem::file_size(pagePath), 0u);
    // Renders again into memory at the same scale of 2. Samples are given in points, so the view's
    // own frames can be used without conversion.
    auto pagePixels = KVRenderViewToContext(page, 2);
    const KVRGBA corner = pagePixels->pixelAtPoint(CGPointMake(5, 5));
    EXPECT_NEAR(corner.r, 0xF1, 2);
    const CGRect retry = page->errorRetryButton()->frame();
    // At scale 2 a pixel is half a point wide, so 0.25 in from the edge falls in the button's
    // first pixel column, where the border is. The vertical middle keeps clear of the corners.
    const KVRGBA border = pagePixels->pixelAtPoint(CGPointMake(retry.origin.x + 0.25, CGRectGetMidY(retry)));
    EXPECT_LT(border.r, 0xC0);  // the hollow button's dark border
    // Four points in is past the border but still short of the title.
    const KVRGBA inside = pagePixels->pixelAtPoint(CGPointMake(retry.origin.x + 4, retry.origin.y + 4));
    EXPECT_NEAR(inside.r, 0xF1, 2);  // clear background over the page
    page->stopAnimating();

    // A white backdrop gives the see-through toast a known colour to blend with.
    auto canvas = std::make_shared<UIView>(CGRectMake(0, 0, 300, 120));
    canvas->setBackgroundColor(UIColor::whiteColor());
    auto toast = JQToastView::toastTextWithType("已加入购物车", 1);
    toast->setCenter(CGPointMake(150, 60));
    canvas->addSubview(toast);
    const std::string toastPath = (dir.path() / "toast.png").string();
    ASSERT_TRUE(KVRenderViewToPNG(canvas, toastPath, 2));
    auto toastPixels = KVRenderViewToContext(canvas, 2);
    const CGRect box = toast->frame();
    // Three points in is past the 0.5 border and inside the 22 of side padding, so neither border
    // nor text is hit; the vertical middle avoids the rounded corners.
    const KVRGBA fill = toastPixels->pixelAtPoint(CGPointMake(box.origin.x + 3, CGRectGetMidY(box)));
    // White keeps a fifth of its value under black at 0.8: 255 x 0.2 = 51.
    EXPECT_NEAR(fill.r, 51, 6);  // black at 0.8 over white
    const KVRGBA outside = toastPixels->pixelAtPoint(CGPointMake(2, 2));
    EXPECT_EQ(outside.r, 255);
}

}  // namespace

#include "JQUI/Feedback/JQCommonEmptyCell.h"

namespace {

TEST_F(EmptyErrorViewTest, EmptyCellCentresImageOverText) {
    auto cell = std::make_shared<JQCommonEmptyCell>();
    EXPECT_EQ(JQCommonEmptyCell::cellHeight(), 186);
    EXPECT_EQ(cell->selectionStyle(), UITableViewCellSelectionStyle::None);
    // The cell needs its size, image and text before the layout call, since the checked positions
    // come from all three.
    cell->setFrame(CGRectMake(0, 0, 375, JQCommonEmptyCell::cellHeight()));
    cell->emptyImageView()->setImage(solidImage(60, 40));
    cell->emptyLabel()->setText("暂无内容");
    cell->layoutIfNeeded();

    const CGRect content = cell->contentView()->bounds();
    const CGRect container = cell->containerView()->frame();
    // The container is centred exactly here, without the upward shift the empty view has.
    EXPECT_DOUBLE_EQ(CGRectGetMidY(container), CGRectGetMidY(content));
    EXPECT_EQ(container.size.width, content.size.width);
    // Positions are relative to the container, hence y 0. The x is not rounded: a content width of
    // 375 gives (375 - 60) / 2 = 157.5.
    EXPECT_EQ(cell->emptyImageView()->frame(), CGRectMake((content.size.width - 60) / 2, 0, 60, 40));
    // The text starts 2 below the 40-point image, at 42.
    EXPECT_DOUBLE_EQ(cell->emptyLabel()->frame().origin.y, 42);
    // The container ends where the text ends, so its height is 42 plus the label's height.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(cell->emptyLabel()->frame()), container.size.height);
}

}  // namespace
