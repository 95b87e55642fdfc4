// Key paths read out of real views: keys, indexes (plain and computed),
// lists answering keys, the plain-value filter, and the call step that is
// refused without running anything.
#include <gtest/gtest.h>

#include "Foundation/NSString.h"
#include "OVStatistics/KVC/NSObject+OVSKeyPath.h"
#include "Runtime/ClassRegistrar.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

namespace {

// A view that also answers data: a flat dictionary and one holding another.
class KeyPathDataView : public UIView {
    OBJC_CLASS(KeyPathDataView, UIView)
public:
    std::any info() const { return nlohmann::json{{"sku", "9"}, {"count", 2}}; }
    // The inner object is what makes this differ from info: a dictionary holding another is not a
    // plain value, so the path reads as nil.
    std::any nested() const { return nlohmann::json{{"sku", "9"}, {"more", {{"a", 1}}}}; }
    std::any names() const { return nlohmann::json::array({"a", "b"}); }
};

// Makes the three methods known to the runtime by name, which is how a key path text can reach
// them.
OBJC_REGISTER(KeyPathDataView, [](objc::Class* c) {
    c->addMethod("info", &KeyPathDataView::info);
    c->addMethod("nested", &KeyPathDataView::nested);
    c->addMethod("names", &KeyPathDataView::names);
});

class KeyPathTest : public ::testing::Test {
protected:
    // The order of addSubview fixes the indexes used in the paths: button 0, label 1, plain view
    // 2. The tags 7, 1 and 0 differ so that a result shows which view it came from, and the
    // label's tag 1 also serves as a computed index.
    void SetUp() override {
        root = std::make_shared<KeyPathDataView>();
        root->setTag(5);
        button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setTitle("结算", UIControlStateNormal);
        button->setTag(7);
        label = std::make_shared<UILabel>();
        label->setText("合计");
        label->setTag(1);
        plain = std::make_shared<UIView>();
        root->addSubview(button);
        root->addSubview(label);
        root->addSubview(plain);
    }
    std::shared_ptr<KeyPathDataView> root;
    std::shared_ptr<UIButton> button;
    std::shared_ptr<UILabel> label;
    std::shared_ptr<UIView> plain;
};

TEST_F(KeyPathTest, KeysAndIndexesReadPlainValuesAndEverythingElseIsNil) {
    const nlohmann::json nil;  // stands for "no value"
    // Paths start at the button or at the root, as onButton says. In the nested index case,
    // subviews[1].tag is read first and gives the label's tag 1, so the outer step becomes
    // subviews[1] and the text is the label's. A key asked of a list is asked of each element, so
    // subviews.tag gives 7, 1 and 0.
    struct Case {
        const char* path;
        bool onButton;
        nlohmann::json value;
    } cases[] = {
        {"titleLabel.text", true, "结算"},
        {"superview.tag", true, 5},
        {"self.titleLabel.self.text", true, "结算"},
        {"tag", false, 5},
        {"subviews[0].tag", false, 7},
        {"subviews[1].text", false, "合计"},
        {"subviews[].tag", false, 7},                       // an empty index is 0
        {"subviews[subviews[1].tag].text", false, "合计"},  // the index is a path on the root
        {"subviews.tag", false, nlohmann::json::array({7, 1, 0})},
        {"subviews[9].tag", false, nlohmann::json::array({7, 1, 0})},  // past the end: the list stays
        {"hidden", false, false},
        {"alpha", false, 1.0},
        {"info", false, nlohmann::json{{"sku", "9"}, {"count", 2}}},
        {"info.sku", false, "9"},
        {"names", false, nlohmann::json::array({"a", "b"})},
        {"names[1]", false, "b"},
        // Not plain values, unknown keys, broken paths.
        {"nested", false, nil},
        {"subviews", false, nil},
        {"subviews[0]", false, nil},
        {"titleLabel", true, nil},
        {"titleLabel.nosuchkey", true, nil},
        {"nosuchkey.text", true, nil},
        {"subviews[0.tag", false, nil},
        {"subviews.text", false, nil},  // a null among the values
        {"", false, nil},
    };
    for (const auto& c : cases) {
        const id target = c.onButton ? id(button) : id(root);
        const auto value = ovs_valueForKeyPath(target, c.path);
        if (c.value.is_null()) {
            EXPECT_FALSE(value) << c.path << " gave " << (value ? value->dump() : "");
        } else {
            // Stops the test before the next line would dereference an empty result.
            ASSERT_TRUE(value) << c.path;
            EXPECT_EQ(*value, c.value) << c.path;
        }
    }
    EXPECT_FALSE(ovs_valueForKeyPath(nullptr, "tag"));
}

TEST_F(KeyPathTest, ACallStepRunsNothingAndReadsNil) {
    // Each of these would change the views if the method named were called.
    const char* paths[] = {
        "titleLabel.setText:(self)", "removeFromSuperview()",
        "removeFromSuperview().tag", "superview.subviews[0].removeFromSuperview()",
        "setTag:(subviews[1].tag)",  "setHidden:(hidden",
    };
    // Both entry points are tried, since the second one's filter for plain values could hide
    // something that the first had returned.
    for (const char* path : paths) {
        EXPECT_FALSE(ovs_valueForKeyPathMain(button, path).has_value()) << path;
        EXPECT_FALSE(ovs_valueForKeyPath(button, path)) << path;
    }
    // A nil result alone would not prove that nothing ran, so the title, parent, tag and
    // visibility are compared with what SetUp left.
    EXPECT_EQ(button->titleLabel()->text(), "结算");
    EXPECT_EQ(button->superview(), root);
    EXPECT_EQ(button->tag(), 7);
    EXPECT_FALSE(button->isHidden());
    // A parenthesis with no name before it is only skipped.
    EXPECT_EQ(ovs_valueForKeyPath(button, "(tag"), nlohmann::json(7));
}

TEST(OVSKeyPathHelperTest, BracketsNumbersAndPlainValues) {
    // A range starts at the first opening bracket, and its length is the distance to the matching
    // close, not counting the close itself. In a[b[c]d]e these are at 1 and 7, which gives length
    // 6. An unclosed bracket, or a pair text that is not two characters, gives NSNotFound.
    struct Case {
        const char* text;
        const char* pair;
        NSRange range;
    } cases[] = {
        {"a[b[c]d]e", "[]", NSMakeRange(1, 6)},
        {"f(x,(y))", "()", NSMakeRange(1, 6)},
        {"[0]", "[]", NSMakeRange(0, 2)},
        {"abc", "[]", NSMakeRange(NSNotFound, 0)},
        {"a[b[c]", "[]", NSMakeRange(NSNotFound, 0)},
        {"a[b]", "[", NSMakeRange(NSNotFound, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(bracketRange(c.text, c.pair), c.range) << c.text << " " << c.pair;

    // Only digits count, so a leading zero is fine while a sign or an empty text is not.
    EXPECT_TRUE(ovs_isnumber("012"));
    EXPECT_FALSE(ovs_isnumber(""));
    EXPECT_FALSE(ovs_isnumber("1a"));
    EXPECT_FALSE(ovs_isnumber("-1"));

    EXPECT_TRUE(isStrOrNum(std::string("x")));
    EXPECT_TRUE(isStrOrNum(3LL));
    EXPECT_TRUE(isStrOrNum(2.5));
    EXPECT_TRUE(isStrOrNum(true));
    EXPECT_TRUE(isStrOrNum(nlohmann::json("x")));
    EXPECT_FALSE(isStrOrNum(std::any()));
    EXPECT_FALSE(isStrOrNum(id(std::make_shared<UIView>())));
    EXPECT_FALSE(isStrOrNum(nlohmann::json::object()));

    // Text is read up to the first character that is not part of the number, after leading spaces
    // and a sign. Without any digits the result is 0, and a fraction is cut, not rounded.
    EXPECT_EQ(ovs_integerValue(nlohmann::json("12ab")), 12);
    EXPECT_EQ(ovs_integerValue(nlohmann::json(" -3")), -3);
    EXPECT_EQ(ovs_integerValue(nlohmann::json("x")), 0);
    EXPECT_EQ(ovs_integerValue(nlohmann::json(2.9)), 2);
    EXPECT_EQ(ovs_integerValue(std::any()), 0);
}

}  // namespace
