/*
 * Tests of the object that describes one row of a static table: its cell class, selectors, height,
 * models and section spacing. One test pins down the defaults of a new row. The other fills in a
 * row, copies it and checks which parts the copy shares with its source and which it owns.
 */
#include <gtest/gtest.h>

#include "QVStaticTableCellData/QVStaticTableCellData.h"
#include "UIKit/UIKit.h"

namespace {

// Adds nothing to the base class; it exists so that the copy test can tell whether copy() keeps
// the subclass.
class PriceRow : public QVStaticTableCellData {
    OBJC_CLASS(PriceRow, QVStaticTableCellData)
};

}  // namespace

TEST(QVStaticTableCellDataTest, ANewRowHasNoSectionHeaderOrFooter) {
    QVStaticTableCellData row;
    EXPECT_GT(row.sectionHeaderHeight(), 0);
    // The smallest positive normal double. UIKit may take a height of zero as a request for its
    // default, so a tiny positive value is what leaves no visible gap.
    EXPECT_EQ(row.sectionHeaderHeight(), 2.2250738585072014e-308);
    EXPECT_EQ(row.sectionFooterHeight(), 2.2250738585072014e-308);
    EXPECT_EQ(row.cellClass(), nullptr);
    EXPECT_EQ(row.cellReuseIdentifier(), "");
    EXPECT_TRUE(row.cellCustomSEL().empty());
    EXPECT_EQ(row.cellHeight(), 0);
    EXPECT_EQ(row.model(), nullptr);
}

TEST(QVStaticTableCellDataTest, ACopyHasEveryFieldSharesTheModelsAndIsOfTheBaseClass) {
    auto source = std::make_shared<PriceRow>();
    auto model = std::make_shared<NSObject>();
    auto selection = std::make_shared<NSObject>();
    source->setCellClass(UITableViewCell::class_());
    source->setCellCustomSEL("configPriceCell:data:");
    source->setCellSelectSEL("didSelectPrice:data:");
    source->setCellHeight(64.5);
    source->setModel(model);
    source->setCellIdentifier(std::string("price"));
    source->setTag(42);
    source->setSectionHeaderHeight(10);
    source->setSectionFooterHeight(12);
    source->setDidSelModel(selection);
    source->setCornerType(3);

    auto copy = source->copy();
    EXPECT_EQ(copy->className(), "QVStaticTableCellData") << "always the base class";
    EXPECT_EQ(copy->cellClass(), UITableViewCell::class_());
    // Never set here: it follows from the cell class name and is separate from the cellIdentifier
    // "price".
    EXPECT_EQ(copy->cellReuseIdentifier(), "UITableViewCell");
    EXPECT_EQ(copy->cellCustomSEL(), "configPriceCell:data:");
    EXPECT_EQ(copy->cellSelectSEL(), "didSelectPrice:data:");
    EXPECT_EQ(copy->cellHeight(), 64.5);
    // Compares pointers, so an equal but separate object would fail.
    EXPECT_EQ(copy->model(), model) << "shared, not duplicated";
    EXPECT_EQ(copy->didSelModel(), selection);
    EXPECT_EQ(copy->cellIdentifier(), std::optional<std::string>("price"));
    EXPECT_EQ(copy->tag(), 42);
    EXPECT_EQ(copy->sectionHeaderHeight(), 10);
    EXPECT_EQ(copy->sectionFooterHeight(), 12);
    EXPECT_EQ(copy->cornerType(), 3u);

    source->setCellIdentifier(std::string("changed"));
    EXPECT_EQ(copy->cellIdentifier(), std::optional<std::string>("price")) << "the identifier is the copy's own";
}
