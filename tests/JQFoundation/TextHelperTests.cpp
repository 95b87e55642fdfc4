// Line splitting and last-line truncation measured with the real text
// layout, the right-icon button, the nil-safe attributed constructor, the
// monospaced-digit font and taking a screen out of a navigation stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ImageTestSupport.h"
#include "UIKit/KVTestDriver.h"
#include "JQFoundation/NSMutableAttributedString+JQUtil.h"
#include "JQFoundation/NSString+JQTextSize.h"
#include "JQFoundation/UIButton+JQUtil.h"
#include "UIKit/UIKit.h"
#include "JQFoundation/UILabel+JQUtil.h"
#include "JQFoundation/UINavigationController+JQUtil.h"

namespace {

std::string join(const std::vector<std::string>& lines, size_t count) {
    std::string text;
    for (size_t i = 0; i < count && i < lines.size(); ++i) text += lines[i];
    return text;
}

// A wrapped line keeps the space or line break that ended it. Measuring that too could make a line
// seem wider than the label.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n')) s.pop_back();
    return s;
}

CGFloat widthOf(const std::string& text, const UIFont& font) { return stringSizeWithFont(trimmed(text), font).width; }

// Font and height are fixed, so wrapping depends only on width and text. A line count of 0 means
// no limit.
std::shared_ptr<UILabel> labelOf(CGFloat width, const std::string& text, size_t lines) {
    auto label = std::make_shared<UILabel>(CGRectMake(0, 0, width, 200));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setNumberOfLines(lines);
    label->setText(text);
    return label;
}

// Plain ASCII, so the byte positions used with substr below are also character positions.
const std::string kLong = "The quick brown fox jumps over the lazy dog while the cat watches from the old fence";

TEST(JQLabelLinesTest, LinesAreGreedyWrapsThatJoinBackToTheText) {
    const auto label = labelOf(120, kLong, 0);
    const std::vector<std::string> lines = getSeparatedLinesArray(*label);
    // Enough lines are needed for the loop to mean something; with a single line the greedy check
    // would never run.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(join(lines, lines.size()), kLong);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(widthOf(lines[i], label->font()), 120.0) << lines[i];
        if (i + 1 == lines.size()) break;
        // The next line's first word would not have fitted on this one.
        const std::string next = lines[i + 1].substr(0, lines[i + 1].find(' '));
        EXPECT_GT(widthOf(lines[i] + next, label->font()), 120.0) << lines[i] << "|" << next;
    }

    // Line breaks stay with the line they end; an empty paragraph is a line.
    EXPECT_EQ(getSeparatedLinesArray(*labelOf(300, "a\nb\n\nc", 0)),
              (std::vector<std::string>{"a\n", "b\n", "\n", "c"}));
    // Text without spaces breaks between characters.
    const std::string chinese = "这是一个很长的中文句子没有任何空格";
    const auto cjk = getSeparatedLinesArray(*labelOf(60, chinese, 0));
    // The exact count depends on the font's metrics, so the test asks only for several lines that
    // join back without loss.
    EXPECT_GT(cjk.size(), 2u);
    EXPECT_EQ(join(cjk, cjk.size()), chinese);
    // Empty text gives no line at all, although an empty paragraph between others counts as one.
    EXPECT_TRUE(getSeparatedLinesArray(*labelOf(100, "", 0)).empty());
}

TEST(JQLabelLinesTest, DescriptionLineBreakShortensTheLastAllowedLine) {
    struct Case {
        std::string text;
        CGFloat width;
        size_t lines;
        std::string expected;
    };
    // The last allowed line loses three characters, and its line break counts as one of them:
    // "three" plus the break has six, which leaves "thr". The lines before it stay whole, and the
    // dots are added at the end.
    const std::vector<Case> cases = {
        {"one\ntwo\nthree\nfour\nfive", 300, 3, "one\ntwo\nthr..."},
        // A last line of three characters keeps them all.
        {"one\ntwo\nab\nfour", 300, 3, "one\ntwo\nab\n..."},
        // Texts that fit, no line limit, no width: unchanged.
        {"one\ntwo\nthree", 300, 3, "one\ntwo\nthree"},
        {"one\ntwo", 300, 3, "one\ntwo"},
        {"one\ntwo\nthree\nfour", 300, 0, "one\ntwo\nthree\nfour"},
        {"one\ntwo\nthree\nfour", 0, 2, "one\ntwo\nthree\nfour"},
    };
    for (const auto& c : cases) {
        const auto label = labelOf(c.width, c.text, c.lines);
        setDefaultDescLineBreak(*label);
        EXPECT_EQ(label->text(), c.expected) << c.text;
    }

    // Wrapped text: the first line whole, the second less three characters.
    const auto label = labelOf(120, kLong, 2);
    // The lines must be read first, because the next call replaces the label's text.
    const auto lines = getSeparatedLinesArray(*label);
    setDefaultDescLineBreak(*label);
    EXPECT_EQ(label->text(), lines[0] + lines[1].substr(0, lines[1].size() - 3) + "...");
}

TEST(JQLabelLinesTest, TruncatingTheLastLineToAWidth) {
    const auto label = labelOf(200, kLong, 2);
    const auto lines = getSeparatedLinesArray(*label);
    ASSERT_GT(lines.size(), 2u);
    setLineBreakByTruncatingLastLineWithWidth(*label, 90);
    const std::string text = label->text();
    ASSERT_EQ(text.rfind("..."), text.size() - 3);
    // Calling rfind with position 0 tests for a prefix: it can match only at the start of the
    // text.
    ASSERT_EQ(text.rfind(lines[0], 0), 0u) << "the first line stays whole";
    // What is left between the whole first line and the three dots is the shortened second line.
    const std::string cut = text.substr(lines[0].size(), text.size() - lines[0].size() - 3);
    EXPECT_FALSE(cut.empty());
    EXPECT_EQ(lines[1].rfind(cut, 0), 0u) << "the second line's start: " << cut;
    EXPECT_LT(cut.size(), lines[1].size());
    // The width limits the kept text alone; the dots are not part of this measurement.
    EXPECT_LE(widthOf(cut, label->font()), 90.0);

    // Wider than the label, or no line limit: nothing changes; a text that
    // needs fewer lines is set again as it is.
    for (const auto& [width, limit, input] : std::vector<std::tuple<CGFloat, size_t, std::string>>{
             {250, 2, kLong}, {90, 0, kLong}, {90, 3, "short"}}) {
        const auto other = labelOf(200, input, limit);
        setLineBreakByTruncatingLastLineWithWidth(*other, width);
        EXPECT_EQ(other->text(), input) << width << " " << limit;
    }
}

TEST(JQTextHelperTest, AttributedStringOnlyWithAString) {
    // No string gives no object, even with attributes at hand. Missing attributes are fine and
    // give a plain text.
    EXPECT_FALSE(NSMutableAttributedString_jq_newWithString(std::nullopt, NSAttributes{}));
    const auto plain = NSMutableAttributedString_jq_newWithString("abc", std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->string(), "abc");
    EXPECT_TRUE(plain->attributesAtIndex(0).empty());
    NSAttributes red;
    red.foregroundColor = UIColor::redColor();
    const auto styled = NSMutableAttributedString_jq_newWithString("日本", red);
    ASSERT_TRUE(styled);
    NSRange run;
    EXPECT_EQ(styled->attributesAtIndex(0, &run), red);
    // The run is counted in characters; the same two take six bytes in UTF-8.
    EXPECT_EQ(run.length, 2u);
}

TEST(JQTextHelperTest, MonospacedDigitsHaveOneWidth) {
    const UIFont font = UIFont_jq_monospacedDigitSystemFontOfSize(17);
    EXPECT_DOUBLE_EQ(font.pointSize(), 17);
    EXPECT_DOUBLE_EQ(font.weight(), UIFontWeightLight);
    const CGFloat ones = stringSizeWithFont("1111", font).width;
    // Widths of zero would make the comparisons below pass without proving anything.
    EXPECT_GT(ones, 0);
    EXPECT_DOUBLE_EQ(stringSizeWithFont("8888", font).width, ones);
    EXPECT_DOUBLE_EQ(stringSizeWithFont("0470", font).width, ones);
}

TEST(JQTextHelperTest, IconMovesToTheRightOfTheTitle) {
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle("Buy now", UIControlStateNormal);
    button->setImage(jqtest::solidImage(30, 30, {255, 0, 0, 255}, 3), UIControlStateNormal);  // 10 x 10 points
    button->sizeToFit();
    // The width has to be read before the helper widens the button by the gap of 6.
    const CGFloat natural = button->frame().size.width;
    resizeToFitRightIcon(*button, 6);
    const CGFloat width = button->frame().size.width;
    EXPECT_DOUBLE_EQ(width, natural + 6);
    // The left inset is the new width less the 10 points of the icon, which places the icon at the
    // right edge. The title moves left by 2 * 10 + 6 = 26 points.
    EXPECT_EQ(button->imageEdgeInsets(), (UIEdgeInsets{0, width - 10, 0, 0}));
    EXPECT_EQ(button->titleEdgeInsets(), (UIEdgeInsets{0, -2 * 10 - 6, 0, 0}));
}

TEST(JQTextHelperTest, ButtonCarriesOneExtraObject) {
    UIButton button;
    EXPECT_EQ(jqExtra(button), nullptr);
    auto extra = std::make_shared<NSObject>();
    setJqExtra(button, extra);
    EXPECT_EQ(jqExtra(button), extra);
    std::weak_ptr<NSObject> watch = extra;
    // With the test's own reference gone, only the button can keep the object alive, so the weak
    // pointer shows who owns it.
    extra.reset();
    EXPECT_FALSE(watch.expired()) << "the button retains it";
    // Setting nil releases the object at once, as the expired weak pointer below shows.
    setJqExtra(button, nullptr);
    EXPECT_EQ(jqExtra(button), nullptr);
    EXPECT_TRUE(watch.expired());
}

class JQNavigationHelperTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
    void TearDown() override {
        KVTestDriver::resetUIState();
        // Runs after the UI state is reset, so that work still under way, such as a slide, can
        // finish before the next test.
        driver.settle(30);
    }
    KVTestDriver driver;
};

TEST_F(JQNavigationHelperTest, MiddleScreensLeaveAtOnceTheTopOneSlidesAway) {
    auto a = std::make_shared<UIViewController>();
    auto b = std::make_shared<UIViewController>();
    auto c = std::make_shared<UIViewController>();
    auto nav = std::make_shared<UINavigationController>(a);
    auto window = std::make_shared<UIWindow>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    // Both pushes are not animated, so the stack is a, b, c before the first removal.
    nav->pushViewController(b, false);
    nav->pushViewController(c, false);
    driver.runUntilIdle();
    using Stack = std::vector<std::shared_ptr<UIViewController>>;

    // Neither nil nor a controller outside this stack may change anything.
    popViewController(*nav, nullptr);
    popViewController(*nav, std::make_shared<UIViewController>());
    EXPECT_EQ(nav->viewControllers(), (Stack{a, b, c}));

    popViewController(*nav, b);
    EXPECT_EQ(nav->viewControllers(), (Stack{a, c}));
    EXPECT_EQ(b->parentViewController(), nullptr) << "removed without animation";

    popViewController(*nav, c);
    EXPECT_EQ(c->parentViewController(), nav) << "the top screen slides away first";
    // The stack is compared only after the slide has finished, because the leaving screen still
    // has its parent until then.
    driver.settle();
    EXPECT_EQ(nav->viewControllers(), (Stack{a}));
    EXPECT_EQ(c->parentViewController(), nullptr);
}

}  // namespace
