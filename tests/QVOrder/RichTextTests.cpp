// Server-given rich text and price texts: colours by hex or type code (a bad
// colour never makes text invisible), sizes, weights and decorations, the
// joined list, the price builders and the strike-through repair.
#include <gtest/gtest.h>

#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Text/JQComplexTextVOModel.h"
#include "JQUI/Text/JQSoldStatusLabel.h"
#include "JQUI/Text/JQStrikethroughLabel.h"
#include "JQUI/Text/NSAttributedString+JQPrice.h"
#include "UIKit/KVTestDriver.h"

namespace {

// Builds rich text from JSON segments or price values and checks the attributes found at chosen
// character positions. Segments pass through the model's JSON reader first, so the tests cover how
// odd value types are read as well as how the text is drawn. Price texts come from free builder
// functions, and the last test sets text and status on labels and reads them back. The tests share
// no state beyond the prepared environment.
class RichTextTest : public ::testing::Test {
protected:
    void SetUp() override { KVTestDriver::prepareEnvironment(); }
};

std::shared_ptr<JQComplexTextVOModel> segment(const nlohmann::json& json) { return JQComplexTextVOModel::modelWithJSON(json); }

UIColor palette(JQStylePaletteEntry entry) { return JQStylePaletteColor(entry); }

TEST_F(RichTextTest, SegmentColourComesFromItsHexElseItsType) {
    using C = JQStyleConfiguration;
    struct Case {
        nlohmann::json json;
        UIColor expected;
    };
    // A non-empty colour string is tried before the type, so the first case ignores its 12. "#",
    // "0X" or no prefix are all accepted, in either letter case. An empty string counts as no
    // colour and leaves the choice to the type. In the last case the number 123456 is not taken as
    // hex digits; the type decides, and its text "7" is read as a number.
    const Case cases[] = {
        {{{"value", "a"}, {"color", "CC9756"}, {"type", 12}}, UIColor_colorWithHexString("#CC9756", 1)},
        {{{"value", "a"}, {"color", "#74a5e7"}}, UIColor_colorWithHexString("#74A5E7", 1)},
        {{{"value", "a"}, {"color", "0X007AFF"}}, UIColor_colorWithHexString("#007AFF", 1)},
        {{{"value", "a"}, {"type", 2}}, palette(&C::brand)},
        {{{"value", "a"}, {"type", 16}}, UIColor_colorWithHexString("#8F4D1B", 1)},
        // Unknown codes fall back to gray1; a malformed non-empty colour still
        // wins over the type, as the parser reads it: the clear colour.
        {{{"value", "a"}, {"type", 9}}, palette(&C::gray1)},
        {{{"value", "a"}, {"type", -3}}, palette(&C::gray1)},
        {{{"value", "a"}, {"type", 999999}}, palette(&C::gray1)},
        {{{"value", "a"}, {"color", "red"}}, UIColor::clearColor()},
        {{{"value", "a"}, {"color", "12345"}, {"type", 3}}, UIColor::clearColor()},
        {{{"value", "a"}, {"color", "CC 97 56"}, {"type", 2}}, UIColor::clearColor()},
        {{{"value", "a"}, {"color", "GGGGGG"}, {"type", 2}}, UIColor_colorWithHexString("GGGGGG", 1)},
        {{{"value", "a"}, {"color", ""}, {"type", 2}}, palette(&C::brand)},
        {{{"value", "a"}, {"color", 123456}, {"type", "7"}}, UIColor_colorWithHexString("#CC9756", 1)},
    };
    for (const auto& c : cases) {
        auto model = segment(c.json);
        // Stops the test on a missing model, because the next lines dereference it.
        ASSERT_TRUE(model) << c.json.dump();
        EXPECT_EQ(model->textColor(), c.expected) << c.json.dump();
        const auto text = model->attributedStringWithFontSize(14);
        // The colour is checked again on the built string, since a right answer from the model
        // does not prove that it reaches the text.
        EXPECT_EQ(text.attributesAtIndex(0).foregroundColor, c.expected) << c.json.dump();
    }
}

TEST_F(RichTextTest, SegmentSizeWeightAndDecorations) {
    // Size 0 means no size of its own, so the 14 passed by the caller applies together with the
    // bold weight. The segment below has its own 20, which wins over the same 14.
    auto bold = segment({{"value", "粗体"}, {"bold", true}, {"fontSize", 0}});
    EXPECT_EQ(bold->attributedStringWithFontSize(14).attributesAtIndex(0).font, JQStyleSpec::fontWithFontCode("14_bold"));
    auto sized = segment({{"value", "x"}, {"fontSize", 20}, {"crossLine", true}, {"underLine", 1}});
    const NSAttributes a = sized->attributedStringWithFontSize(14).attributesAtIndex(0);
    EXPECT_EQ(a.font, JQStyleSpec::fontWithFontCode("20_regular"));
    EXPECT_EQ(a.strikethroughStyle, NSUnderlineStyleSingle);
    EXPECT_EQ(a.underlineStyle, NSUnderlineStyleSingle);
    // The underline takes the segment's own text colour, and the number 1 for "underLine" switches
    // it on just as true would.
    EXPECT_EQ(a.underlineColor, sized->textColor());
    EXPECT_EQ(a.paragraphStyle->lineSpacing, 4.0);
    // A segment without text adds nothing, even underlined.
    EXPECT_EQ(segment({{"value", ""}, {"underLine", true}})->attributedStringWithFontSize(14).length(), 0u);
    // A number as the value is not turned into text: 5 yields an empty string, not "5".
    EXPECT_EQ(segment({{"value", 5}})->attributedStringWithFontSize(14).length(), 0u);
}

TEST_F(RichTextTest, ListJoinsSegmentsAndCentresOnTheLargestSize) {
    EXPECT_FALSE(NSAttributedString_jq_attributedStringFromArray({}));
    // The bare string among the four entries is dropped without failing the rest, which leaves
    // three segments. Joined, they put 小 at index 0, 默认 at 1 and 2, and 大 at 3; the index checks
    // below rely on this.
    const auto list = JQComplexTextVOModel::modelsWithJSON(nlohmann::json::parse(
        R"([{"value":"小","fontSize":12},"not a segment",{"value":"默认"},{"value":"大","fontSize":20,"type":77,"color":"#12"}])"));
    ASSERT_EQ(list.size(), 3u);
    auto joined = NSAttributedString_jq_attributedStringFromArray(list);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->string(), "小默认大");

    const auto centred = JQComplexTextVOModel::detailInfoFontSizeTextAlignmentLineSpacingIsVerticalCenterAlignment(
        list, 14, NSTextAlignmentLeft, 4, true);
    // The size-0 segment is drawn at the default size and offset against 20.
    const NSAttributes middle = centred.attributesAtIndex(1);
    EXPECT_EQ(middle.font, JQStyleSpec::fontWithFontCode("14_regular"));
    ASSERT_TRUE(middle.baselineOffset);
    EXPECT_NE(*middle.baselineOffset, 0);
    // The largest segment sets the reference, so it needs no shift; a missing offset and an offset
    // of zero are both accepted here.
    EXPECT_FALSE(centred.attributesAtIndex(3).baselineOffset && *centred.attributesAtIndex(3).baselineOffset != 0);
    EXPECT_EQ(centred.attributesAtIndex(3).foregroundColor, UIColor::clearColor()) << "its colour \"#12\" wins";
}

TEST_F(RichTextTest, PriceBuilders) {
    using C = JQStyleConfiguration;
    const UIFont big = UIFont::boldSystemFontOfSize(20), small = UIFont::systemFontOfSize(12);
    auto two = NSAttributedString_attributeStringWithPrimaryPrice(1288.0, "\u00A51999", big, small);
    EXPECT_EQ(two.string(), "\u00A51288 \u00A51999");
    // In "¥1288 ¥1999" the first price fills indexes 0 to 4 and the space is 5, so index 6 is the
    // sign of the second price.
    const NSAttributes first = two.attributesAtIndex(0), second = two.attributesAtIndex(6);
    EXPECT_EQ(first.foregroundColor, palette(&C::brand));
    EXPECT_EQ(second.foregroundColor, palette(&C::gray3));
    EXPECT_EQ(second.strikethroughStyle, NSUnderlineStyleSingle);
    // The smaller price is raised by 0.36 of the size difference, here 8 * 0.36 = 2.88 points, to
    // sit nearer the middle of the big one.
    EXPECT_NEAR(*second.baselineOffset, (20 - 12) * 0.36, 1e-9);
    EXPECT_EQ(first.paragraphStyle->alignment, NSTextAlignmentCenter);

    // Without an activity price the other price stands alone: it is not struck through, and it
    // gets no paragraph style. In the opposite case below, the separating space stays behind the
    // activity price even though nothing follows it.
    auto alone = NSAttributedString_attributeStringWithActivityPrice("", "\u00A51999", big, small);
    EXPECT_EQ(alone.string(), "\u00A51999");
    EXPECT_NE(alone.attributesAtIndex(0).strikethroughStyle, NSUnderlineStyleSingle);
    EXPECT_FALSE(alone.attributesAtIndex(0).paragraphStyle);
    auto trailing = NSAttributedString_attributeStringWithActivityPrice("\u00A599", "", big, small);
    EXPECT_EQ(trailing.string(), "\u00A599 ");
    EXPECT_TRUE(trailing.attributesAtIndex(0).paragraphStyle);

    // The missing third argument is enough to get no string at all, although both price texts are
    // given.
    EXPECT_FALSE(NSAttributedString_attributeStringWithPrice("1", "2", std::nullopt, UIColor::redColor(), big, small, NSTextAlignmentLeft));
    // This builder sets a space between the currency sign and the amount, and with an empty second
    // price it leaves no trailing space, unlike the activity price builder above. An empty primary
    // price gives no result even when a second text is present.
    auto v6 = NSAttributedString_v6AttributeStringWithPrimaryPrice("\u00A51288", "");
    ASSERT_TRUE(v6);
    EXPECT_EQ(v6->string(), "\u00A5 1288");
    EXPECT_FALSE(v6->attributesAtIndex(0).paragraphStyle);
    EXPECT_FALSE(NSAttributedString_v6AttributeStringWithPrimaryPrice("", "x"));
    // The amount is written without trailing zeros, so 12.50 becomes "12.5".
    EXPECT_EQ(NSAttributedString_v6AttributeStringWithFloatPrimaryPrice(12.50, "\u00A520")->string(), "\u00A5 12.5 \u00A520");
}

TEST_F(RichTextTest, StrikethroughRepairAndSoldBadge) {
    NSMutableAttributedString text;
    NSAttributes single;
    single.strikethroughStyle = NSUnderlineStyleSingle;
    NSAttributes twice;
    twice.strikethroughStyle = NSUnderlineStyleDouble;
    // Copies the single strike and adds an offset, which gives three runs of two characters:
    // single at 0, double at 2, and single with its own offset at 4.
    NSAttributes raised = single;
    raised.baselineOffset = 3;
    text.appendAttributedString(NSAttributedString("ab", single));
    text.appendAttributedString(NSAttributedString("cd", twice));
    text.appendAttributedString(NSAttributedString("ef", raised));
    auto label = std::make_shared<JQStrikethroughLabel>();
    label->setAttributedText(NSAttributedString(text));
    const auto shown = label->attributedText();
    ASSERT_TRUE(shown);
    // An explicit zero is expected, not a missing value: the label adds offset 0 to a single
    // strike that has none. It leaves the double strike without one and keeps the 3 that the last
    // run brought along.
    EXPECT_EQ(shown->attributesAtIndex(0).baselineOffset, 0);
    EXPECT_FALSE(shown->attributesAtIndex(2).baselineOffset);
    EXPECT_EQ(shown->attributesAtIndex(4).baselineOffset, 3);

    auto badge = std::make_shared<JQSoldStatusLabel>();
    EXPECT_TRUE(badge->isHidden());
    badge->setStatus(1);
    EXPECT_EQ(badge->text(), "库存紧张");
    // Status 5 follows 1 on the same badge and the text stays as it was, so the order of these
    // calls matters.
    badge->setStatus(5);
    EXPECT_EQ(badge->text(), "库存紧张");
    badge->setStatus(2);
    EXPECT_EQ(badge->text(), "已售罄");
    EXPECT_FALSE(badge->isHidden());
}

}  // namespace
