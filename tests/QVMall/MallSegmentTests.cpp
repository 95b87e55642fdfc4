// The mall's pool bar model and its one load: which segments are made,
// which is selected, how wide the bar is.
#include "MallTestSupport.h"

#include "QVFoundation/NSString+QVTextSize.h"
#include "QVMall/Classes/Mall/QVMallSegmentViewModel.h"
#include "QVMall/Classes/Mall/QVMallViewModel.h"

namespace malltest {
namespace {

// Builds the pool bar's model from small JSON lists to check its titles, selection and width, then
// runs whole loads against the local server. The helper wraps a list as a categoryList record and
// parses it, so the pools reach the model as parsed records instead of hand-made objects. The
// plain tests need no server; the fixture's test clears the request log, loads, and reads back
// which list was asked for.
std::vector<QVMallCategoryCategoryItemModelPtr> pools(const nlohmann::json& list) {
    return QVMallCategoryModel::modelWithJSON({{"categoryList", list}})->categoryList;
}

TEST(MallSegmentTest, ItemsSelectTheStartPoolElseTheFirst) {
    using J = nlohmann::json;
    // A pool without a name still gets a segment, titled "选项"; one without an id gets none. The
    // selected index counts the kept segments: with start "5", the pool "x" is dropped and the
    // numeric id 5 matches at index 0.
    struct Case {
        const char* record;
        std::string start;
        J list;
        std::vector<std::string> titles;
        long selected;
    } cases[] = {
        {"start pool first", "0", J::array({J{{"id", "0"}, {"name", "精选"}}, J{{"id", "10"}, {"name", "预约"}}}), {"精选", "预约"}, 0},
        {"start pool later", "5", J::array({J{{"id", "0"}, {"name", "精选"}}, J{{"id", "5"}, {"name", "文创"}}}), {"精选", "文创"}, 1},
        {"start pool absent", "0", J::array({J{{"id", "10"}, {"name", "预约"}}, J{{"id", "5"}}}), {"预约", "选项"}, 0},
        {"pools without ids left out", "5", J::array({J{{"name", "x"}}, J{{"id", 5}, {"name", "五"}}}), {"五"}, 0},
        {"no pools", "0", J::array(), {}, -1},
    };
    for (const auto& c : cases) {
        QVMallSegmentViewModel model(c.start, pools(c.list));
        EXPECT_EQ(model.segmentTitles(), c.titles) << c.record;
        EXPECT_EQ(model.selectedIndex(), c.selected) << c.record;
    }
}

TEST(MallSegmentTest, SelectingMovesTheOneSelectionAndIgnoresIndexesOutOfRange) {
    QVMallSegmentViewModel model("0", pools({{{"id", "0"}}, {{"id", "10"}}, {{"id", "5"}}}));
    model.selectIndex(2);
    EXPECT_EQ(model.selectedIndex(), 2);
    // The first pool was selected by the start id "0", so this shows that the old selection is
    // cleared when index 2 is taken.
    EXPECT_FALSE(model.itemViewModels[0]->isSelected());
    // Three pools give indexes 0 to 2, so 3 is the first one past the end.
    model.selectIndex(3);
    EXPECT_EQ(model.selectedIndex(), 2);
    EXPECT_EQ(QVMallSegmentViewModel().selectedIndex(), -1);
}

TEST(MallSegmentTest, BarWidthAddsGapsAndStopsAtTheScreen) {
    KVTestDriver::prepareEnvironment();
    const UIFont font = UIFont::systemFontOfSize(20);
    QVMallSegmentViewModel two("0", pools({{{"id", "0"}, {"name", "精选"}}, {{"id", "10"}, {"name", "预约"}}}));
    const CGFloat titles = qv_widthWithFont("精选", font, font.lineHeight()) + qv_widthWithFont("预约", font, font.lineHeight());
    // The two titles are measured with the same function as the model uses, leaving 375 * 89 / 750
    // = 44.5 points for the gaps.
    EXPECT_DOUBLE_EQ(two.estimatedWidthForFont(font), titles + 375.0 * 89 / 750);
    nlohmann::json many = nlohmann::json::array();
    for (int i = 0; i < 12; ++i) many.push_back({{"id", std::to_string(i)}, {"name", "很长的分类名称"}});
    EXPECT_DOUBLE_EQ(QVMallSegmentViewModel("0", pools(many)).estimatedWidthForFont(font), 375);
    EXPECT_EQ(QVMallSegmentViewModel().estimatedWidthForFont(font), 0);
}

class MallViewModelTest : public MallTest {};

TEST_F(MallViewModelTest, OneLoadGivesThePoolsAndTheStartPoolsContent) {
    struct Case {
        std::string start;
        long selected;
        // The start id goes into the list request even when no pool has it: "7" selects index 0
        // but still asks for "7/20/0".
        std::string asked;
    } cases[] = {{"0", 0, "0/20/0"}, {"5", 3, "5/20/0"}, {"7", 0, "7/20/0"}};
    for (const auto& c : cases) {
        server().clearRequests();
        auto viewModel = std::make_shared<QVMallViewModel>(c.start);
        EXPECT_FALSE(viewModel->segmentViewModel());
        bool done = false, success = false;
        viewModel->requestDataWithCallBack([&](bool ok, const std::optional<std::string>&) { done = true, success = ok; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        EXPECT_TRUE(success) << c.start;
        ASSERT_TRUE(viewModel->segmentViewModel()) << c.start;
        EXPECT_EQ(viewModel->segmentViewModel()->segmentTitles(), (std::vector<std::string>{"精选", "预约", "茶礼", "文创"}));
        EXPECT_EQ(viewModel->segmentViewModel()->selectedIndex(), c.selected) << c.start;
        EXPECT_FALSE(viewModel->categoryViewModel()->sectionViewModels().empty());
        ASSERT_EQ(listCalls(KVServerHost::CDN).size(), 1u);
        // Only the start of the path is compared; whatever follows the expected part is left open.
        EXPECT_EQ(listCalls(KVServerHost::CDN)[0].substr(0, c.asked.size()), c.asked);
    }
    // A failed load builds no bar.
    KVBrandMall::setPools(server(), nlohmann::json::array());
    auto failed = std::make_shared<QVMallViewModel>("0");
    // success starts as true here, so the check below proves that the callback reported the
    // failure.
    bool done = false, success = true;
    failed->requestDataWithCallBack([&](bool ok, const std::optional<std::string>&) { done = true, success = ok; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    EXPECT_FALSE(success);
    EXPECT_FALSE(failed->segmentViewModel());
}

}  // namespace
}  // namespace malltest
