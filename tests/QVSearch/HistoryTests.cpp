// The keyword history: its store per member and the tag row's layout.
#include "SearchTestSupport.h"

#include "QVSearch/Classes/QVSearchRecordsHistoryCell.h"
#include "QVSearch/Classes/QVSearchRecordsView.h"
#include "QVStorage/QVStorageConfig.h"
#include "QVStorage/QVUserStorage.h"

namespace searchtest {
namespace {

using Records = std::vector<std::string>;

class SearchHistoryTest : public SearchTest {
protected:
    QVSearchRecordsDB& db() { return *QVSearchRecordsDB::sharedInstance(); }
    // Reads the stored value past the history object, so a test can tell what was written from
    // what is merely held in memory. A missing value comes back as JSON null, which differs from
    // the empty array a cleared history leaves.
    nlohmann::json stored() {
        return QVUserStorage::objectForKey(std::string(QVSearchRecordsDB::kRecordsKey)).value_or(nlohmann::json());
    }
};

TEST_F(SearchHistoryTest, RecordsTrimmedKeywordsNewestFirstOnceEachAtMostTwenty) {
    struct Case {
        const char* record;
        Records added;
        Records expected;
    };
    Records twentyOne, lastTwenty;
    for (int i = 1; i <= 21; ++i) twentyOne.push_back("keyword " + std::to_string(i));
    // Counts down from 21 to 2: the newest keyword comes first and "keyword 1", the oldest, has
    // dropped out.
    for (int i = 21; i >= 2; --i) lastTwenty.push_back("keyword " + std::to_string(i));
    const Case cases[] = {
        {"21 keywords keep the newest 20", twentyOne, lastTwenty},
        {"a keyword again moves to the front", {"龙井", "大米", "龙井"}, {"龙井", "大米"}},
        {"letter case makes separate entries", {"Oats", "oats"}, {"oats", "Oats"}},
        {"spaces and tabs around are trimmed, the ideographic space too", {"  龙井 \t", "\u3000大米\u3000"}, {"大米", "龙井"}},
        {"a trimmed keyword equals its bare form", {"龙井", " 龙井 "}, {"龙井"}},
        {"whitespace only and empty keywords are not stored", {"   ", "\u3000", ""}, {}},
        {"line breaks are not whitespace here", {"龙井\n"}, {"龙井\n"}},
    };
    // Each case starts from a cleared history. The last case is not cleared afterwards, and the
    // checks below the loop build on the one keyword it leaves.
    for (const auto& c : cases) {
        db().removeAllSearchRecords();
        for (const auto& keyword : c.added) db().addSearchRecord(keyword);
        EXPECT_EQ(db().allSearchRecords(), c.expected) << c.record;
        EXPECT_EQ(stored(), nlohmann::json(c.expected)) << c.record << ": the whole list is stored";
        EXPECT_EQ(db().searchRecordsCount(), c.expected.size()) << c.record;
    }
    // A missing keyword is ignored: index 0 still gives the keyword of the last case, and index 1
    // is past the end, which gives nullopt.
    db().addSearchRecord(std::nullopt);
    EXPECT_EQ(db().searchRecordAtIndex(0), "龙井\n");
    EXPECT_EQ(db().searchRecordAtIndex(1), std::nullopt);
    db().removeAllSearchRecords();
    EXPECT_TRUE(db().allSearchRecords().empty());
    EXPECT_EQ(stored(), nlohmann::json::array());
}

TEST_F(SearchHistoryTest, EachMemberSeesOwnHistoryAndOddStoredValuesReadAsEmpty) {
    db().addSearchRecord("龙井");
    // The prefix has to be read while the first member is still logged in, since it changes with
    // the member. It is used below to find that member's entry from the second member's session.
    const std::string firstPrefix = QVStorageConfig::sharedInstance()->prefixKey().value_or("");
    logIn("u-second");
    ASSERT_NE(QVStorageConfig::sharedInstance()->prefixKey().value_or(""), firstPrefix);
    EXPECT_TRUE(db().allSearchRecords().empty());
    db().addSearchRecord("大米");
    // Looks into the cache under the full key of the first member: the second member's keyword
    // must not have been added to that list.
    EXPECT_EQ(KVCache::sharedCache()->objectForKey("qv__" + firstPrefix + "__kQVSearchRecordsKey"),
              nlohmann::json::array({"龙井"}));
    logIn("u-search");
    EXPECT_EQ(db().allSearchRecords(), Records{"龙井"});

    struct Case {
        const char* record;
        nlohmann::json value;
        Records expected;
    };
    // In the last case 1, null, the empty text and the second "龙井" are dropped, and the rest keeps
    // its stored order. A value that is not an array gives an empty history instead of an error.
    const Case cases[] = {
        {"a text", "龙井", {}},
        {"an object", {{"0", "龙井"}}, {}},
        {"an empty array", nlohmann::json::array(), {}},
        {"entries that are not texts are left out", nlohmann::json::array({1, "龙井", nullptr, "", "龙井", "大米"}), {"龙井", "大米"}},
    };
    int member = 0;
    for (const auto& c : cases) {
        // A member of its own for each case, u-odd-1 and so on, so no case can see the value
        // planted by another.
        const std::string userId = "u-odd-" + std::to_string(++member);
        logIn(userId);
        QVUserStorage::setObjectForKey(c.value, std::string(QVSearchRecordsDB::kRecordsKey));
        // The value was planted behind the history's back. Reading another member's history in
        // between makes sure that the next read for this member has to go to the storage and is
        // not answered from a list already in memory.
        logIn("u-search");
        (void)db().allSearchRecords();
        logIn(userId);
        EXPECT_EQ(db().allSearchRecords(), c.expected) << c.record;
    }
}

TEST_F(SearchHistoryTest, LongEntriesShowSixUnitsWithoutSplittingACharacter) {
    struct Case {
        const char* record;
        std::string entry;
        std::string shown;
    };
    // Units are UTF-16 units. "明前龙井茶🍵" has 5 + 2 = 7, and a cut after 6 would halve the emoji, so
    // 5 are kept. The flag takes four units after three letters and goes as a whole. In the last
    // case the cut falls between f and its accent, so f goes with it.
    const Case cases[] = {
        {"short", "龙井", "龙井"},
        {"six units whole", "明前龙井绿茶", "明前龙井绿茶"},
        {"seven units cut", "明前龙井绿茶叶", "明前龙井绿茶..."},
        {"an emoji across the cut is left out whole", "明前龙井茶🍵", "明前龙井茶..."},
        {"an emoji inside the six stays", "龙井🍵好茶叶", "龙井🍵好茶..."},
        {"a flag across the cut", "龙井茶🇨🇳", "龙井茶..."},
        {"a letter and its combining mark across the cut", "abcdef\u0301g", "abcde..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVSearchRecordsHistoryCell::limitTagLength(c.entry), c.shown) << c.record;
}

TEST_F(SearchHistoryTest, RowHeightCountsTheLinesTheLayoutMakes) {
    EXPECT_EQ(QVSearchRecordsHistoryCell::getCellHeightByTags({}), 0);
    EXPECT_EQ(QVSearchRecordsHistoryCell::getCellHeightByTags({"龙井"}), 21);
    // Each tag of seven units is as wide as the next: a 345-pt line holds
    // only a few of them.
    Records many;
    // The tags differ only in the digit, which is the seventh unit. All six are shortened to the
    // same shown text and are therefore equally wide, while the history would still count them as
    // different keywords.
    for (int i = 0; i < 6; ++i) many.push_back("明前龙井绿茶" + std::to_string(i));
    EXPECT_EQ(QVSearchRecordsHistoryCell::linesCountRequiredToDisplay(many), 2);
    // One line takes 21 points and two take 52, so a further line adds 31: its own 21 and a gap of
    // 10.
    EXPECT_EQ(QVSearchRecordsHistoryCell::getCellHeightByTags(many), 52);

    // For growing lists of tags of mixed widths, the height the row gets is
    // exactly what the left-aligned layout of its collection view takes.
    const Records words = {"龙井", "五常大米 家庭装", "Oats", "冻干咖啡", "a", "山泉水🍵", "桂花乌龙茶", "坚果礼盒 礼盒装",
                           "野生蜂蜜", "ABCDEFG", "茶", "黑糖姜茶 小份装", "小米", "organic", "菜籽油", "礼盒",
                           "精酿啤酒", "挂面", "鸡蛋 30枚", "Iced tea"};
    auto view = QVSearchRecordsView::create(CGRectMake(0, 0, 375, 600));
    root->view()->addSubview(view);
    // The newest keyword stands first, so each added word enters at the front and shifts the line
    // breaks of all the others. There are 20 words, exactly what the history holds, so none is
    // dropped in the last round.
    for (size_t n = 1; n <= words.size(); ++n) {
        db().removeAllSearchRecords();
        for (size_t i = 0; i < n; ++i) db().addSearchRecord(words[i]);
        view->recordsTableView()->reloadData();
        // The order matters: laying out the table creates the cell, laying out the cell sizes its
        // collection view, and only then does the collection's own layout give a content height
        // worth comparing.
        view->recordsTableView()->layoutIfNeeded();
        auto cell = std::dynamic_pointer_cast<QVSearchRecordsHistoryCell>(
            view->recordsTableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        ASSERT_TRUE(cell) << n;
        cell->layoutIfNeeded();
        const auto& collection = cell->collectionView();
        collection->layoutIfNeeded();
        const CGFloat height = QVSearchRecordsHistoryCell::getCellHeightByTags(db().allSearchRecords());
        EXPECT_EQ(cell->frame().size.height, height) << n << " tags";
        EXPECT_EQ(collection->contentSize().height, height) << n << " tags: every line shows, none is clipped";
    }
    view->removeFromSuperview();
}

TEST_F(SearchHistoryTest, TheHeadingShowsWhileThereIsHistoryAndItsButtonClearsIt) {
    db().addSearchRecord("龙井");
    db().addSearchRecord("大米");
    auto view = QVSearchRecordsView::create(CGRectMake(0, 88, 375, 600));
    root->view()->addSubview(view);
    view->recordsTableView()->reloadData();
    driver.runUntilIdle();
    auto table = view->recordsTableView();
    EXPECT_EQ(view->tableViewHeightForHeaderInSection(table.get(), 0), 40);
    EXPECT_NE(driver.findByText("历史搜索"), nullptr);
    // The button has no text to search for, so it is found by its accessibility label. The tap
    // must empty the list in memory and the stored one alike.
    ASSERT_TRUE(driver.tapAccessibilityLabel(QVSearchRecordsHeaderView::kDeleteLabel));
    driver.runUntilIdle();
    EXPECT_TRUE(db().allSearchRecords().empty());
    EXPECT_EQ(stored(), nlohmann::json::array());
    // The heading's height is tiny but not 0, because UIKit can take a header height of 0 in a
    // grouped table as a request for its default height. The row below may return a plain 0.
    EXPECT_GT(view->tableViewHeightForHeaderInSection(table.get(), 0), 0);
    EXPECT_LT(view->tableViewHeightForHeaderInSection(table.get(), 0), 1e-300);
    EXPECT_EQ(view->tableViewHeightForRowAtIndexPath(table.get(), NSIndexPath::indexPathForRow(0, 0)), 0);
    view->removeFromSuperview();
}

}  // namespace
}  // namespace searchtest
