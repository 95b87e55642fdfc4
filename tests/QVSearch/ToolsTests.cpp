// The module's shared tools: reports to the crash kit and label measuring.
#include "SearchTestSupport.h"

#include <limits>

#include "QVSearch/Classes/QVSearchCardSubView.h"
#include "QVSearch/Classes/Tools/QVSearchBuglyReport.h"
#include "QVSearch/Classes/Tools/QVSearchLabelSize.h"
#include "support/ShownLines.h"

namespace searchtest {
namespace {

// Checks the text and code that the search module's reports hand to Bugly, and the sizes its label
// measuring returns for style codes, texts and line limits. Reports are read back from the list
// Bugly records for tests, which is emptied before each test and again between cases. The
// measuring tests take the height of one line as their unit, so they hold no fixed font sizes. The
// last test carries the two-line limit through to a laid-out card.
class SearchToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        // Called for its effect alone: the first use builds the shared environment and starts the
        // web image loader, later ones find it built.
        env();
        Bugly::resetForTesting();
    }
};

TEST_F(SearchToolsTest, ReportsReachTheKitWithThePathAndTheErrorsText) {
    struct Case {
        const char* record;
        std::function<void()> report;
        std::optional<std::string> domain;  // nullopt: nothing reported
        long code;
    };
    // The expected texts get the error's part from errorDescription itself, so the table pins the
    // layout around it, not the wording of the description.
    const auto failure = NSError::errorWithDomain("网络异常", 4010);
    const Case cases[] = {
        {"an error with its path",
         [&] { QVSearchBuglyReport::reportError(failure, "/xhr/front/trade/cart/getCarts"); },
         "requestPath is: /xhr/front/trade/cart/getCarts; error is: " + QVSearchBuglyReport::errorDescription(*failure),
         4010},
        {"no path reads as the empty one", [&] { QVSearchBuglyReport::reportError(failure, std::nullopt); },
         "requestPath is: ; error is: " + QVSearchBuglyReport::errorDescription(*failure), 4010},
        {"no error reports nothing", [] { QVSearchBuglyReport::reportError(nullptr, "/x"); }, std::nullopt, 0},
        {"a message about a request",
         [] { QVSearchBuglyReport::reportMessage(std::string("数据类型错误"), std::string("/xhr/a")); },
         "requestPath is: /xhr/a; error is: " +
             QVSearchBuglyReport::errorDescription(*NSError::errorWithDomain("message = 数据类型错误", 200)),
         200},
        {"no message about a request",
         [] { QVSearchBuglyReport::reportMessage(std::nullopt, std::string("/xhr/a")); },
         "requestPath is: /xhr/a; error is: " +
             QVSearchBuglyReport::errorDescription(*NSError::errorWithDomain("message = ", 200)),
         200},
        {"a message of no request", [] { QVSearchBuglyReport::reportMessage(std::string("启动完成")); },
         std::string("启动完成"), 200},
        {"no message of no request", [] { QVSearchBuglyReport::reportMessage(std::nullopt); }, std::string(""), 200},
    };
    for (const auto& c : cases) {
        // Reports add up across calls, and the count of exactly one below needs an empty list for
        // each case.
        Bugly::resetForTesting();
        c.report();
        const auto reports = Bugly::recordedReports();
        if (!c.domain) {
            EXPECT_TRUE(reports.empty()) << c.record;
            continue;
        }
        // Fatal, because the next lines read reports[0].
        ASSERT_EQ(reports.size(), 1u) << c.record;
        EXPECT_EQ(reports[0].domain, *c.domain) << c.record;
        EXPECT_EQ(reports[0].code, c.code) << c.record;
    }
    // The user info of the failed call travels with the report.
    Bugly::resetForTesting();
    QVSearchBuglyReport::reportError(NSError::errorWithDomain("d", 7, {{NSLocalizedDescriptionKey, std::string("说明")}}),
                                     "/p");
    ASSERT_EQ(Bugly::recordedReports().size(), 1u);
    EXPECT_EQ(Bugly::recordedReports()[0].localizedDescription(), "说明");
}

TEST_F(SearchToolsTest, MeasuresWithOneLabelWithinTheLineLimit) {
    // Measured without a text, a style code gives the height of one line, the unit for the limits
    // below.
    const CGSize line = QVSearchLabelSize::labelSizeWithStyleCode(std::string("12_black_medium"));
    ASSERT_GT(line.height, 0);
    const std::string longName = "澜岫 明前龙井茶 礼盒装 两罐 附赠茶具一套 限量发售 送礼佳品";
    // The height is left unlimited, so only the text, the width and the line limit decide how tall
    // the result is.
    const CGSize bounded = CGSizeMake(136.5, std::numeric_limits<CGFloat>::max());
    const CGSize free = QVSearchLabelSize::labelSizeWithStyleCodeTextSize(std::string("12_black_medium"), longName, bounded);
    const CGSize two =
        QVSearchLabelSize::labelSizeWithStyleCodeTextSizeNumberOfLines(std::string("12_black_medium"), longName, bounded, 2);
    // Proves first that the limit has something to cut. With a line of 17 points, the free height
    // must pass 42.5, while the limited one must lie above 25.5 and at most at 34.5.
    EXPECT_GT(free.height, 2.5 * line.height) << "the name needs more than two lines";
    EXPECT_LE(two.height, 2 * line.height + 0.5);
    EXPECT_GT(two.height, 1.5 * line.height);
    // Measured widths may be rounded up to a whole point, so 136.5 allows 137.
    EXPECT_LE(two.width, 137) << "within the bounds, to the whole point";
    // No text measures what the empty text measures; a larger style is taller.
    EXPECT_TRUE(CGSizeEqualToSize(QVSearchLabelSize::labelSizeWithStyleCodeText(std::string("14_black_regular"), std::nullopt),
                                  QVSearchLabelSize::labelSizeWithStyleCodeText(std::string("14_black_regular"), std::string())));
    EXPECT_GT(QVSearchLabelSize::labelSizeWithStyleCode(std::string("18_black_bold")).height, line.height);
}

// A result whose name is 100,000 characters without a space: the card's
// title is measured at two lines at most and shows no more.
TEST_F(SearchToolsTest, AHugeUnbrokenNameTakesNoMoreThanTheCardsTwoLines) {
    auto model = std::make_shared<QVSearchListItemModel>();
    model->itemName = std::string(100000, 'W');
    auto card = std::make_shared<QVSearchCardSubView>();
    card->setFrame(CGRectMake(0, 0, QVSearchCardSubView::oneItemWidth(), 300));
    card->setModel(model);
    // The title's frame is read straight after this, so the layout has to run now and not at the
    // next pass.
    card->layoutIfNeeded();
    const auto& title = card->titleLabel();
    const CGSize line = QVSearchLabelSize::labelSizeWithStyleCode(std::string(QVSearchCardSubView::titleLabelStyleCode()));
    EXPECT_LE(title->frame().size.height, 2 * line.height + 0.5);
    const KVTextLayout shown = kvtest::shownLines(*title);
    // Fatal, since back() on an empty list of lines is undefined.
    ASSERT_GE(shown.numberOfLines(), 1u);
    EXPECT_LE(shown.numberOfLines(), 2u);
    // The mark on the last line shows that the name was cut there, not that it happened to fit.
    EXPECT_TRUE(shown.lines().back().truncated);
}

}  // namespace
}  // namespace searchtest
