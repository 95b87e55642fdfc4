// The search screen against the local search endpoint: what each way of
// searching sends, what the history and the results show, paging, and how
// failures and odd answers are taken.
#include "SearchTestSupport.h"

#include "QVSearch/Classes/QVSearchCardCell.h"
#include "QVSearch/Classes/QVSearchRecordsHistoryCell.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "UIKit/UIScreen.h"

namespace searchtest {
namespace {

// Holds the open screen and the steps that the tests share. A test has to assign screen from
// openSearch before it uses the helpers that read the results, since they go through that pointer
// unchecked.
class SearchScreenTest : public SearchTest {
protected:
    std::shared_ptr<QVSearchController> screen;

    std::shared_ptr<QVSearchResultController> results() { return screen->searchResultController(); }
    // Searches the text typed into the field and waits for the answer.
    void search(const std::string& text) {
        // The number of queries is taken before the submit, so that the wait can tell the answer
        // to this search from earlier ones. A failed assertion in here ends only this helper; the
        // calling test goes on.
        const size_t before = queries().size();
        submit(screen, text);
        ASSERT_TRUE(waitForAnswer(screen, before))
            << text << " queries " << queries().size() << " field \"" << screen->searchTextField()->text()
            << "\" responder " << screen->searchTextField()->isFirstResponder() << " window "
            << (screen->searchTextField()->window() != nullptr) << " loading " << jq_loadingShown(results())
            << " busy " << busyErrorShown(results()) << " request " << (results()->curRequest() != nullptr)
            << " model " << (results()->model() != nullptr) << " table " << results()->isAddTableView();
    }
    // A table keeps cells just for the rows on screen, so the row is scrolled to the top first.
    // The layout before the scroll gives the table its row positions, the one after it creates the
    // cell. The result is null if the row shows something other than a card, such as the empty
    // row.
    std::shared_ptr<QVSearchCardCell> cardRow(long row, long section = 0) {
        auto table = results()->tableView();
        table->layoutIfNeeded();
        table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section), UITableViewScrollPosition::Top, false);
        table->layoutIfNeeded();
        return std::dynamic_pointer_cast<QVSearchCardCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
    }
    // Scrolls the results to their end until the footer asks for a page.
    bool loadNextPage() {
        const size_t before = queries().size();
        auto table = results()->tableView();
        // Gives up after 40 scrolls of 600 points. The short run of the loop in each round lets a
        // request leave and be counted, so scrolling stops at the first one and does not run on
        // into a further page.
        for (int i = 0; i < 40 && queries().size() == before; ++i) {
            driver.scroll(table, CGPointMake(0, 600));
            RunLoop::main().runFor(0.02);
            driver.runUntilIdle();
        }
        return waitForAnswer(screen, before);
    }
    void picture(const std::string& name) {
        driver.renderScreenToPNG((kvtest::pictureDir("QVSearch") / (name + ".png")).string());
    }
};

TEST_F(SearchScreenTest, ATypedKeywordIsSentAsTypedAndRecordedTrimmed) {
    // The catalogue's pictures, served by the CDN as PNG files of 120 x 120
    // pixels (40 points drawn at the screen's scale).
    const auto png = UIImagePNGRepresentation(imageScaledToSize(imageWithColor(UIColor::colorWithRed(0.2, 0.6, 0.3, 1)),
                                                                CGSizeMake(40, 40)));
    ASSERT_TRUE(png);
    for (int i = 1; i <= 12; ++i)
        server().route(KVServerHost::CDN, "GET", "/img/product-" + std::to_string(i) + ".png",
                       [bytes = std::string(png->begin(), png->end())](const KVServerRequest&) {
                           return KVServerResponse::text(bytes, "image/png");
                       });
    screen = openSearch();
    ASSERT_TRUE(screen);
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    // At a width of 375 the field runs from 15 to 317, which leaves room for the cancel button
    // that ends 15 points before the right edge.
    EXPECT_EQ(screen->searchTextField()->frame(), CGRectMake(15, 6, w - 73, 32));
    EXPECT_EQ(CGRectGetMaxX(screen->cancelButton()->frame()), w - 15);
    EXPECT_TRUE(screen->searchTextField()->clearBtn()->isHidden());

    search("  龙井 ");
    const auto body = lastQuery();
    // The query carries the spaces as typed; trimming happens only on the way into the history, as
    // the check of the records below shows.
    EXPECT_EQ(body["keyWord"], "  龙井 ");
    EXPECT_EQ(body["keyWordSource"], QVSearchKeyWordSourceTyped);
    EXPECT_EQ(body["page"], 0);
    EXPECT_EQ(body["size"], 20);
    // The first page has no card before it, so the key is left out altogether rather than sent as
    // an empty text.
    EXPECT_FALSE(body.contains("lastItemCode"));
    EXPECT_EQ(QVSearchRecordsDB::sharedInstance()->allSearchRecords(), std::vector<std::string>{"龙井"});
    EXPECT_TRUE(screen->searchRecordsView()->isHidden());
    EXPECT_FALSE(results()->view()->isHidden());
    EXPECT_FALSE(screen->searchTextField()->isFirstResponder());
    EXPECT_FALSE(screen->searchTextField()->clearBtn()->isHidden());
    // The results layout: the field moves right, the cancel button leaves.
    EXPECT_EQ(screen->searchTextField()->frame(), CGRectMake(45, 6, w - 60, 32));
    EXPECT_EQ(CGRectGetMaxX(screen->cancelButton()->frame()), w + 43);

    // "龙井" finds the three sizes of one goods: two rows, the second half empty.
    ASSERT_EQ(results()->resultModels().size(), 3u);
    // Two cards share a row, so three cards need two rows. The recommendations have their own
    // section, which stays empty while there are results.
    EXPECT_EQ(results()->tableView()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(results()->tableView()->numberOfRowsInSection(1), 0);
    auto first = cardRow(0), second = cardRow(1);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->rightSubView()->isHidden());
    EXPECT_TRUE(second->rightSubView()->isHidden());
    EXPECT_EQ(first->leftSubView()->priceLabel()->text(), "¥268.00/罐");
    EXPECT_EQ(first->leftSubView()->titleLabel()->text(), "澜岫 明前龙井茶 小份装");
    // The cards' pictures arrive from the CDN in place of their placeholders.
    const auto imageView = first->leftSubView()->imageView();
    EXPECT_FALSE(imageView->isHidden());
    // Pictures load after the answer, so the check has to wait. A size of 120 x 120 tells the
    // downloaded file apart: its 40 points were encoded at three pixels each, and it reports the
    // pixel count as its size.
    EXPECT_TRUE(runUntil([&] { return imageView->image() && imageView->image()->size() == CGSizeMake(120, 120); }))
        << (imageView->image() ? NSStringFromCGSize(imageView->image()->size()) : std::string("no picture"));
    picture("results");
}

// Only a field that is really empty falls back to the suggestion. Spaces count as something typed,
// even with a suggestion at hand, and then nothing is sent.
TEST_F(SearchScreenTest, AnEmptySubmitSearchesTheSuggestedKeywordOrNothing) {
    struct Case {
        const char* record;
        std::string url;
        std::string typed;
        bool searches;
    };
    const Case cases[] = {
        {"no suggestion, nothing typed", QVSearchController::kURLPath, "", false},
        {"spaces only", QVSearchController::kURLPath, "   ", false},
        {"spaces only with a suggestion", std::string(QVSearchController::kURLPath) + "?keyword=%E5%A4%A7%E7%B1%B3", "\u3000 ", false},
        {"the suggestion", std::string(QVSearchController::kURLPath) + "?keyword=%E5%A4%A7%E7%B1%B3", "", true},
    };
    for (const auto& c : cases) {
        screen = openSearch(c.url);
        ASSERT_TRUE(screen) << c.record;
        const size_t before = queries().size();
        submit(screen, c.typed);
        // Time for a query to go out. Without this wait the unchanged count below would prove
        // nothing.
        settle();
        if (!c.searches) {
            EXPECT_EQ(queries().size(), before) << c.record;
            EXPECT_TRUE(screen->searchTextField()->isFirstResponder()) << c.record << ": the keyboard stays";
            EXPECT_FALSE(screen->searchRecordsView()->isHidden()) << c.record;
        } else {
            ASSERT_TRUE(waitForAnswer(screen, before)) << c.record;
            EXPECT_EQ(lastQuery()["keyWord"], "大米") << c.record;
            // The source tells the server that the keyword was suggested, not typed, although the
            // field shows it as text afterwards.
            EXPECT_EQ(lastQuery()["keyWordSource"], QVSearchKeyWordSourcePlaceholder) << c.record;
            EXPECT_EQ(screen->searchTextField()->text(), "大米") << c.record;
            EXPECT_FALSE(screen->searchTextField()->clearBtn()->isHidden()) << c.record;
        }
        // Holds for the last case too: searching the suggestion does not enter it in the history.
        EXPECT_TRUE(QVSearchRecordsDB::sharedInstance()->allSearchRecords().empty()) << c.record;
        screen->clickCancel();
        settle();
    }
}

TEST_F(SearchScreenTest, ATappedEntrySearchesItWholeAndMovesToTheFront) {
    // Added oldest first, so the history opens with "大米" and the long entry stands in the middle.
    // That makes its move to the front visible.
    for (const char* keyword : {"龙井", "桂花乌龙茶叶礼盒", "大米"}) QVSearchRecordsDB::sharedInstance()->addSearchRecord(keyword);
    screen = openSearch();
    ASSERT_TRUE(screen);
    EXPECT_NE(driver.findByText("历史搜索"), nullptr);
    picture("history");
    const size_t before = queries().size();
    // The entry has eight units and is shown with six and dots. The tap has to search the stored
    // keyword, not the text on the tag.
    ASSERT_TRUE(driver.tapText("桂花乌龙茶叶..."));
    ASSERT_TRUE(waitForAnswer(screen, before));
    EXPECT_EQ(lastQuery()["keyWord"], "桂花乌龙茶叶礼盒");
    EXPECT_EQ(lastQuery()["keyWordSource"], QVSearchKeyWordSourceHistory);
    EXPECT_EQ(screen->searchTextField()->text(), "桂花乌龙茶叶礼盒");
    EXPECT_EQ(QVSearchRecordsDB::sharedInstance()->allSearchRecords(),
              (std::vector<std::string>{"桂花乌龙茶叶礼盒", "大米", "龙井"}));
}

TEST_F(SearchScreenTest, TappingIntoTheFieldEmptiesTheResultsAndClearBringsTheHistoryBack) {
    screen = openSearch();
    search("大米");
    ASSERT_FALSE(results()->resultModels().empty());
    // Taking the focus drops the cards and removes the table, but the screen stays in its results
    // layout. The history returns only with the clear button below.
    ASSERT_TRUE(focusField(screen));
    driver.runUntilIdle();
    EXPECT_TRUE(results()->resultModels().empty());
    EXPECT_FALSE(results()->isAddTableView());
    EXPECT_FALSE(results()->view()->isHidden()) << "the emptied results stay";
    EXPECT_TRUE(screen->searchRecordsView()->isHidden());

    ASSERT_TRUE(driver.tapAccessibilityLabel(QVSearchTextField::kClearLabel));
    settle();
    EXPECT_EQ(screen->searchTextField()->text(), "");
    EXPECT_TRUE(screen->searchTextField()->clearBtn()->isHidden());
    EXPECT_FALSE(screen->searchRecordsView()->isHidden());
    EXPECT_TRUE(results()->view()->isHidden());
    // The entry comes from this test's own search, made after the history was first built, so the
    // history has to be reloaded before it is shown again.
    EXPECT_NE(driver.findByText("大米"), nullptr) << "the history shows the newest entry";
    // The field is back where it stood before the search; the results layout would have it at 45.
    EXPECT_EQ(screen->searchTextField()->frame().origin.x, 15);
}

TEST_F(SearchScreenTest, ADroppedSearchNeverShowsTheErrorState) {
    screen = openSearch();
    // The delay of three seconds keeps the query open long enough for the tap into the field to
    // overtake it.
    KVServerFault slow;
    slow.delayMs = 3000;
    server().setFault(KVServerHost::API, "POST", KVBrandSearch::kQueryPath, slow);
    const size_t before = queries().size();
    // The return key, without letting the loop wait for the answer.
    screen->searchTextField()->setText("大米");
    ASSERT_TRUE(screen->textFieldShouldReturn(screen->searchTextField().get()));
    ASSERT_TRUE(jq_loadingShown(results()));
    // The member taps into the field while the query is on its way.
    ASSERT_TRUE(focusField(screen));
    // Gives the query up to three seconds to show up at the server. The result is not checked,
    // because the query may be dropped before it gets there.
    runUntil([&] { return queries().size() > before; }, 3);
    // Ten rounds of 0.05 s, half a second in all, give a late callback of the dropped query the
    // chance to put up the error state or a table.
    for (int i = 0; i < 10; ++i) {
        RunLoop::main().runFor(0.05);
        driver.runUntilIdle();
    }
    EXPECT_FALSE(busyErrorShown(results()));
    EXPECT_FALSE(jq_loadingShown(results()));
    EXPECT_FALSE(results()->isAddTableView());
    // The finished or dropped request must be let go as well, so that it cannot stand in the way
    // of the next search.
    EXPECT_EQ(results()->curRequest(), nullptr);
    server().clearFaults();
    search("");  // the field still holds the keyword: the next submit searches afresh
    EXPECT_EQ(lastQuery()["page"], 0);
    EXPECT_FALSE(results()->resultModels().empty());
}

TEST_F(SearchScreenTest, TheFooterPagesWithThePageNumberAndTheLastItemCode) {
    screen = openSearch();
    search("澜岫");
    const auto catalogue = KVBrandSearch::catalogue(server());
    ASSERT_EQ(catalogue.size(), 45u);
    ASSERT_EQ(results()->resultModels().size(), 20u);
    // The counter holds the page to ask for next: page 0 has arrived, so it is 1. It moves on only
    // when an answer says that there is more.
    EXPECT_EQ(results()->requestPage(), 1);
    EXPECT_TRUE(results()->loadMoreView()->refreshEnabled());
    EXPECT_EQ(cardRow(0)->frame().size.height - cardRow(1)->frame().size.height, 3) << "15 pt above the first row, 12 above others";

    ASSERT_TRUE(loadNextPage());
    EXPECT_EQ(lastQuery()["page"], 1);
    // The code belongs to the last card already listed: after 20 cards that is index 19 of the
    // catalogue, and after 40 it is index 39. Page number and code have to go together.
    EXPECT_EQ(lastQuery()["lastItemCode"], catalogue[19]["itemCode"]);
    EXPECT_EQ(results()->resultModels().size(), 40u);
    ASSERT_TRUE(loadNextPage());
    EXPECT_EQ(lastQuery()["page"], 2);
    EXPECT_EQ(lastQuery()["lastItemCode"], catalogue[39]["itemCode"]);
    ASSERT_EQ(results()->resultModels().size(), 45u);
    // The last page: the footer hides for good and the page stays.
    EXPECT_EQ(results()->requestPage(), 2);
    // After 20 + 20 + 5 cards the catalogue is used up, so the footer must not start another
    // request when the table is scrolled to its end.
    EXPECT_TRUE(results()->loadMoreView()->hiddenRefresh());
    EXPECT_FALSE(results()->loadMoreView()->refreshEnabled());
    // 45 cards make 22 full rows and one half row. The last row has index 22, and its left side
    // shows the card with index 44.
    EXPECT_EQ(results()->tableView()->numberOfRowsInSection(0), 23);
    EXPECT_TRUE(cardRow(22)->rightSubView()->isHidden());
    EXPECT_EQ(cardRow(22)->leftModel()->itemCode, catalogue[44]["itemCode"]);
}

TEST_F(SearchScreenTest, NothingFoundShowsTheEmptyRowAndTheRecommendations) {
    struct Case {
        const char* record;
        int recommendations;
        long rows;  // of the recommendations section
    };
    // Three recommendations fill one row and half of another. With none, the section has no rows
    // and its title must not appear.
    const Case cases[] = {{"three recommendations", 3, 2}, {"none", 0, 0}};
    for (const auto& c : cases) {
        // Set before the search, since the recommendations come with the answer to the same query
        // that finds nothing.
        KVBrandSearch::setRecommendations(server(), c.recommendations);
        screen = openSearch();
        search("火星");
        auto table = results()->tableView();
        // The empty notice is a row of the first section, so that section has one row although
        // there are no cards.
        EXPECT_EQ(table->numberOfRowsInSection(0), 1) << c.record;
        EXPECT_NE(driver.findByText(QVSearchResultController::kEmptyText), nullptr) << c.record;
        EXPECT_EQ(table->numberOfRowsInSection(1), c.rows) << c.record;
        EXPECT_EQ(driver.findByText(QVSearchResultController::kRecommendTitle) != nullptr, c.rows > 0) << c.record;
        if (c.rows == 2) {
            picture("recommendations");
            auto last = cardRow(1, 1);
            ASSERT_TRUE(last) << c.record;
            EXPECT_TRUE(last->rightSubView()->isHidden()) << c.record;
            // A recommended card opens its goods page.
            ASSERT_TRUE(driver.tap(last->leftSubView()));
            ASSERT_EQ(router->opened.size(), 1u);
            EXPECT_EQ(router->opened[0].first, "goodsdetail");
        }
        screen->clickCancel();
        settle();
        // The list of opened pages outlives the screen, so it is emptied for the next case to
        // count from zero.
        router->opened.clear();
    }
}

TEST_F(SearchScreenTest, FailuresAndOddAnswersShowTheErrorStateOrKeepTheList) {
    struct Case {
        const char* record;
        std::function<void()> steer;
        bool busy;          // the first page shows the busy state
        size_t results;     // else: results shown
    };
    // What decides is whether the answer can be read as an object. A refusal, a text as data or a
    // broken body leads to the busy state. An object with fields of the wrong type is still an
    // answer: its lists read as empty and nothing was found.
    const Case cases[] = {
        {"a server refusal", [&] { KVBrandSearch::failNext(server(), 5000, "系统繁忙"); }, true, 0},
        {"data that is text", [&] { KVBrandSearch::answerNextWithData(server(), "cards"); }, true, 0},
        {"a body cut short",
         [&] {
             KVServerFault cut;
             cut.malformedJSON = true;
             server().setFault(KVServerHost::API, "POST", KVBrandSearch::kQueryPath, cut);
         },
         true, 0},
        {"lists of the wrong type and a text for hasMore",
         [&] { KVBrandSearch::answerNextWithData(server(), {{"cardVOList", "3"}, {"hotCardVOList", 7}, {"hasMore", "no"}}); },
         false, 0},
        {"cards that are not objects or carry no product",
         [&] {
             // Of the four entries 1 and "x" are dropped because they are not objects. The third
             // stays as a card although its product is a text, and the fourth has a real product,
             // which makes two results in one row.
             KVBrandSearch::answerNextWithData(
                 server(), {{"cardVOList", nlohmann::json::array({1, "x", {{"listItemVO", "x"}, {"type", "1"}},
                                                                  {{"listItemVO", {{"itemName", "澜岫 山泉水"}, {"outPrice", "2.5"},
                                                                                   {"priceStringWithYuan", "¥2.50"}, {"jumpUrl", ""}}}}})},
                            {"hasMore", 1}});
         },
         false, 2},
    };
    for (const auto& c : cases) {
        screen = openSearch();
        // The fault is set after the screen is open and cleared right after the search. It hits
        // this one query, and the retry further down gets an ordinary answer.
        c.steer();
        search("水");
        server().clearFaults();
        EXPECT_EQ(busyErrorShown(results()), c.busy) << c.record;
        EXPECT_EQ(results()->resultModels().size(), c.results) << c.record;
        if (c.busy) {
            picture("error");
            // The retry repeats the same page.
            const size_t before = queries().size();
            // Tries the button's text first and taps the error view itself if that text is not
            // found.
            ASSERT_TRUE(driver.tapText("重新加载") || driver.tap(loadingView(results()))) << c.record;
            ASSERT_TRUE(waitForAnswer(screen, before)) << c.record;
            EXPECT_EQ(lastQuery()["page"], 0) << c.record;
            EXPECT_FALSE(busyErrorShown(results())) << c.record;
            // Six cards match the keyword, so the retry has really loaded a list and not just
            // hidden the error.
            EXPECT_EQ(results()->resultModels().size(), 6u) << c.record;
        }
        // True just for the last case. Its card without a product is on the left and the one with
        // an empty link on the right.
        if (c.results == 2) {
            // A card without a product is hidden; one without a link does nothing.
            auto row = cardRow(0);
            ASSERT_TRUE(row);
            EXPECT_TRUE(row->leftSubView()->isHidden() || row->leftModel() == nullptr) << c.record;
            EXPECT_EQ(row->rightSubView()->priceLabel()->text(), "¥2.50/") << "a price without a unit ends in /";
            // An empty link must not reach the router; opening a page without a target would show
            // up in the list checked next.
            driver.tap(row->rightSubView());
            EXPECT_TRUE(router->opened.empty()) << c.record;
        }
        screen->clickCancel();
        settle();
    }
}

TEST_F(SearchScreenTest, AFailedFurtherPageKeepsTheListAndAsksForTheSamePageAgain) {
    screen = openSearch();
    search("澜岫");
    ASSERT_EQ(results()->resultModels().size(), 20u);
    KVServerFault busy;
    busy.envelopeCode = 5000;
    server().setFault(KVServerHost::API, "POST", KVBrandSearch::kQueryPath, busy);
    // An answer with an error code is still an answer, so the helper returns true here as well;
    // the code is what makes the page count as failed.
    ASSERT_TRUE(loadNextPage());
    for (int i = 0; i < 3; ++i) settle();
    // Counted after the UI has come to rest. If the footer asked again by itself, the second round
    // of waiting would raise the number.
    const size_t asked = queries().size();
    for (int i = 0; i < 3; ++i) settle();
    EXPECT_EQ(queries().size(), asked) << "a failed page is not asked for again until the member scrolls";
    EXPECT_EQ(results()->resultModels().size(), 20u);
    EXPECT_FALSE(busyErrorShown(results()));
    const auto failed = lastQuery();
    EXPECT_EQ(failed["page"], 1);
    server().clearFaults();
    ASSERT_TRUE(loadNextPage());
    // Compares the whole body: the page number has not moved on, and the code of the last card is
    // the same, because the list did not change.
    EXPECT_EQ(lastQuery(), failed);
    EXPECT_EQ(results()->resultModels().size(), 40u);
}

TEST_F(SearchScreenTest, CardsOfARowAreEquallyTall) {
    const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
    // The fixed widths below hold for this screen width only. Two margins of 15 and a gap of 12
    // leave 333 points for two cards, so 166.5 each.
    ASSERT_EQ(w, 375);
    EXPECT_EQ(QVSearchCardSubView::oneItemWidth(), 166.5);
    EXPECT_EQ(QVSearchCardSubView::imageViewWidth(), 118.5);
    EXPECT_EQ(QVSearchCardSubView::titleLabelWidth(), 136.5);
    // Builds a card with nothing but a name. The last checks of the test rely on the missing price
    // and picture address.
    auto product = [](const std::string& name) {
        auto card = std::make_shared<QVSearchCardModel>();
        card->listItemVO = std::make_shared<QVSearchListItemModel>();
        card->listItemVO->itemName = name;
        return card;
    };
    auto shortCard = product("龙井"), longCard = product("澜岫 明前龙井茶 礼盒装 两罐 附赠茶具一套 限量发售");
    const CGFloat one = QVSearchCardSubView::titleLabelHeightWithModel(shortCard->listItemVO);
    const CGFloat two = QVSearchCardSubView::titleLabelHeightWithModel(longCard->listItemVO);
    // Shows that the long title wraps onto a further line; with equal title heights the comparison
    // of the row heights would prove nothing.
    EXPECT_GT(two, 1.5 * one);
    // The taller card sets the height of the row, whichever side it is on, and a missing right
    // card adds nothing.
    EXPECT_EQ(QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(shortCard, longCard, 0),
              QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(longCard, nullptr, 0));
    // Row 0 has 15 points above its cards and other rows have 12, which gives the difference of 3.
    EXPECT_EQ(QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(shortCard, longCard, 0) -
                  QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(shortCard, longCard, 3),
              3);
    auto cell = std::make_shared<QVSearchCardCell>(UITableViewCellStyle::Default, "QVSearchCardCell");
    // The height is asked for with row index 1, so it contains the smaller space of 12 points, and
    // that is where the left card has to start.
    cell->setFrame(CGRectMake(0, 0, w, QVSearchCardCell::cellHeightWithLeftModelRightModelCellRow(shortCard, longCard, 1)));
    cell->setLeftModelRightModel(shortCard, longCard);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->leftSubView()->frame().size.height, cell->rightSubView()->frame().size.height);
    EXPECT_EQ(cell->leftSubView()->frame().origin.y, 12);
    EXPECT_EQ(cell->leftSubView()->frame().origin.x, 15);
    EXPECT_EQ(CGRectGetMaxX(cell->rightSubView()->frame()), w - 15);
    // The slash belongs to the price text. A product with a price but no unit keeps it, while one
    // without a price shows an empty label.
    EXPECT_EQ(cell->leftSubView()->priceLabel()->text(), "") << "no price text, no \"/\"";
    EXPECT_TRUE(cell->leftSubView()->imageView()->isHidden()) << "no picture address";
}

}  // namespace
}  // namespace searchtest
