// The address book screen and its list, against the local server as a
// member uses them: manage the book (add, edit, make default, delete, the
// list reflecting each step), and pick an address for an order.
#include <gtest/gtest.h>

#include "AddressScreenSupport.h"
#include "QVAddressManager/List/QVAddressTableView.h"
#include "QVAddressManager/QVAddressManagerViewController.h"
#include "QVNetworking/QVServerCodes.h"

namespace {

using addresstest::AddressScreenTest;

// Fixture for the address book tests. Its helpers open the screen, read rows back out of the table
// view, and count the list requests the local server has received. A test takes listRequests()
// before it acts, then waits for that number plus one, so it reads the table only after the reload
// that its own step caused.
class AddressBookTest : public AddressScreenTest {
protected:
    // Returns a weak pointer so that a test can check, through expired(), that the screen is
    // really gone after it leaves the stack. Callers lock it for as long as they need the screen.
    // A test that expects expiry has to let go of that lock first.
    std::weak_ptr<QVAddressManagerViewController> openBook(QVAddressRouteParams params = {}) {
        QVAddressPushURL(QVAddressManagerViewController::kURLPath, std::move(params));
        driver.settle();
        auto book = topAs<QVAddressManagerViewController>();
        EXPECT_TRUE(book);
        // Either outcome ends the wait: a list that has loaded once, or the tips view showing. A
        // failing or empty first load therefore does not hang here. EXPECT_TRUE lets the function
        // go on, so the null check is still needed before the lambda uses the pointer.
        if (book) waitFor([book] { return book->tableView()->loadOnce() || !book->tableView()->tipsView()->isHidden(); });
        driver.runUntilIdle();
        return book;
    }
    // Names of the rows shown, section by section.
    std::vector<std::string> rows(const std::shared_ptr<QVAddressManagerViewController>& book, long section = 0) {
        std::vector<std::string> out;
        auto table = book->tableView()->tableView();
        // Reloading first makes the row count and the cells come from the current data, not from
        // an earlier layout.
        table->reloadData();
        for (long row = 0; row < table->numberOfRowsInSection(section); ++row) {
            // A table view hands out cells only for rows on screen, so each row is scrolled into
            // view, without animation, before its cell is asked for.
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, section), UITableViewScrollPosition::None, false);
            auto cell = std::dynamic_pointer_cast<QVAddressTableViewCell>(
                table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, section)));
            // A row with no usable cell still takes its place as "?", so a comparison fails at
            // that position instead of seeing a shorter list.
            out.push_back(cell ? cell->nameLabel()->text() : "?");
        }
        return out;
    }
    // Finds a cell by the name it shows, scrolling as rows() does but without a reload. The first
    // match wins and no match gives nullptr. Callers use the result straight away, so the name has
    // to be listed in the given section.
    std::shared_ptr<QVAddressTableViewCell> row(const std::shared_ptr<QVAddressManagerViewController>& book,
                                                const std::string& name, long section = 0) {
        auto table = book->tableView()->tableView();
        for (long r = 0; r < table->numberOfRowsInSection(section); ++r) {
            table->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(r, section), UITableViewScrollPosition::None, false);
            auto cell = std::dynamic_pointer_cast<QVAddressTableViewCell>(
                table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(r, section)));
            if (cell && cell->nameLabel()->text() == name) return cell;
        }
        return nullptr;
    }
    // The second argument is a total since the server started counting, not an increment, hence
    // the before + 1 at the call sites. The parameter hides the method of the same name, so the
    // lambda asks the server itself. Settling afterwards gives the answer time to reach the table.
    void waitForReload(const std::shared_ptr<QVAddressManagerViewController>& book, size_t listRequests) {
        waitFor([&] { return server().requests(KVServerHost::API, "/xhr/front/user/address/ship/query").size() >= listRequests; });
        driver.settle();
    }
    size_t listRequests() { return server().requests(KVServerHost::API, "/xhr/front/user/address/ship/query").size(); }

    // Three addresses chosen for the contrasts between them. Numbers 1 and 3 are in province 13
    // and number 2 is in 11, which splits the list when a province is given. None is the default,
    // so they keep this order. The third has a mobile of only six characters, for the masking
    // check.
    void seed() {
        KVBrandAddress::setAddresses(server(), addresstest::kToken, nlohmann::json::parse(R"([
            {"shipAddressId": 1, "name": "张三", "mobile": "13912345678", "provinceId": "13", "provinceName": "河北省",
             "cityId": "1301", "cityName": "石家庄市", "address": "5号楼", "dft": false},
            {"shipAddressId": 2, "name": "李四", "mobile": "13800001111", "provinceId": "11", "provinceName": "北京市",
             "cityId": "1101", "cityName": "北京市", "address": "8号", "dft": false},
            {"shipAddressId": 3, "name": "王五", "mobile": "138000", "provinceId": "13", "provinceName": "河北省",
             "address": "9号", "dft": false}])"));
    }
};

// One book lives through the whole test and each step builds on the one before: the address added
// first is still listed when the second arrives, and is the one deleted at the end.
TEST_F(AddressBookTest, AMemberManagesTheBookAndTheListFollowsEveryStep) {
    auto book = openBook().lock();
    ASSERT_TRUE(book);
    EXPECT_EQ(book->title(), "收货地址");
    EXPECT_TRUE(toastShows("暂无地址信息")) << "an empty book";

    // Add.
    size_t before = listRequests();
    driver.tap(book->createButton());
    driver.settle();
    auto editor = topAs<QVAddressEditorViewController>();
    ASSERT_TRUE(editor);
    // The number is the editor's row: 0 name, 1 mobile, 2 region, 3 detail. The region is set
    // through its sheet, and row 4 holds the default switch.
    type(editor, 0, "张三");
    type(editor, 1, "13912345678");
    chooseRegion(editor, {"河北省"});
    type(editor, 3, "5号楼 3-201");
    driver.tap(editor->saveButton());
    // Saving has to trigger a new list request by itself, since the test does not refresh here.
    waitForReload(book, before + 1);
    EXPECT_EQ(top(), book);
    EXPECT_EQ(rows(book), std::vector<std::string>{"张三"});
    EXPECT_FALSE(toastShows("暂无地址信息"));
    auto cell = row(book, "张三");
    // The first three and last four characters stay and the four between become stars: 139 1234
    // 5678 shows as 139****5678.
    EXPECT_EQ(cell->phoneLabel()->text(), "139****5678");
    EXPECT_NE(cell->addressLabel()->text().find("5号楼 3-201"), std::string::npos);

    // A second address, then edit the first through its row and make it the default.
    KVBrandAddress::setAddresses(server(), addresstest::kToken, [&] {
        // The local variable book hides the fixture's book(), so this-> is needed to reach the
        // addresses held by the server. Starting from that list keeps 张三 in it under the id it was
        // given.
        auto list = this->book();
        list.push_back({{"shipAddressId", 50}, {"name", "李四"}, {"mobile", "13800001111"}, {"provinceId", "11"},
                        {"provinceName", "北京市"}, {"cityName", "北京市"}, {"address", "8号"}, {"dft", false}});
        return list;
    }());
    before = listRequests();
    // The second address was put on the server behind the screen's back, so nothing reloads the
    // list unless the test asks.
    book->tableView()->refresh();
    waitForReload(book, before + 1);
    EXPECT_EQ(rows(book), (std::vector<std::string>{"张三", "李四"}));

    before = listRequests();
    // 李四 stands second, so making it the default must visibly move its row to the top.
    driver.tap(row(book, "李四")->editButton());
    driver.settle();
    editor = topAs<QVAddressEditorViewController>();
    ASSERT_TRUE(editor);
    type(editor, 0, "李四娘");
    // Setting a switch from code does not fire its value-changed event, so the next line sends it
    // by hand, as a member's touch would.
    editor->cells()[4]->switchButton()->setOn(true);
    editor->cells()[4]->switchButton()->sendActionsForControlEvents(UIControlEventValueChanged);
    driver.tap(editor->saveButton());
    waitForReload(book, before + 1);
    EXPECT_EQ(rows(book), (std::vector<std::string>{"李四娘", "张三"})) << "the default comes first";
    EXPECT_FALSE(row(book, "李四娘")->defaultLabel()->isHidden());
    EXPECT_TRUE(row(book, "张三")->defaultLabel()->isHidden());
    EXPECT_EQ(row(book, "李四娘")->addressLabel()->text(), "北京市8号") << "a municipality is named once";

    // Delete.
    before = listRequests();
    driver.tap(row(book, "张三")->editButton());
    driver.settle();
    editor = topAs<QVAddressEditorViewController>();
    driver.tap(editor->deleteButton());
    driver.settle();
    // The delete button only opens a question. The request goes out after this confirmation, and
    // the settle before it lets the dialog appear.
    driver.tapText("确定");
    waitForReload(book, before + 1);
    EXPECT_EQ(rows(book), std::vector<std::string>{"李四娘"});
    EXPECT_EQ(this->book().size(), 1u);
}

// Takes the list through two failing codes and then a malformed success. Each failed load adds one
// Bugly report, so the running count (1, 2, 3) tells the test that a failure has been handled.
TEST_F(AddressBookTest, AFailedOrBrokenListAnswerShowsTheFailureState) {
    KVServerFault fault;
    fault.envelopeCode = kQVNetShowMessageCode;
    fault.envelopeMessage = "请先登录";
    server().setFault(KVServerHost::API, "GET", "/xhr/front/user/address/ship/query", fault);
    auto book = openBook().lock();
    ASSERT_TRUE(book);
    EXPECT_TRUE(toastShows("网络请求失败"));
    EXPECT_EQ(Bugly::recordedReports().size(), 1u);
    // The message of a 4010 answer shows (looked at before its two seconds pass).
    book->tableView()->refresh();
    waitFor([&] { return Bugly::recordedReports().size() == 2; });
    driver.runUntilIdle();
    EXPECT_TRUE(toastShows("请先登录"));

    // Other codes show no message; a list whose elements are junk shows only what reads.
    fault.envelopeCode = 5000;
    fault.envelopeMessage = "internal";
    server().setFault(KVServerHost::API, "GET", "/xhr/front/user/address/ship/query", fault);
    // Lets the earlier message run out first, so whatever shows after the next refresh belongs to
    // the 5000 answer.
    driver.settle(3);
    book->tableView()->refresh();
    waitFor([&] { return Bugly::recordedReports().size() == 3; });
    driver.runUntilIdle();
    EXPECT_FALSE(toastShows("internal"));

    server().clearFaults();
    server().route(KVServerHost::API, "GET", "/xhr/front/user/address/ship/query", [](const KVServerRequest&) {
        return KVServerResponse::envelope(nlohmann::json::parse(R"({"list": [{"shipAddressId": "4", "name": 12, "mobile": "13912345678"}, "junk"]})"));
    });
    book->tableView()->refresh();
    // Both elements count here, even the bare string. In the first, the text "4" reads as the
    // number 4, while the number 12 is not taken as a name and leaves it empty.
    waitFor([&] { return book->tableView()->dataSource().size() == 2; });
    driver.settle();
    EXPECT_TRUE(book->tableView()->tipsView()->isHidden());
    EXPECT_EQ(book->tableView()->dataSource()[0]->shipAddressId, 4);
    EXPECT_EQ(book->tableView()->dataSource()[0]->name(), "");
}

// Opens the book for picking with address 1 preselected, picks address 3 instead, and looks at
// what the handler received once the screen has been destroyed.
TEST_F(AddressBookTest, SelectModeHandsBackThePickWhenTheScreenGoesAway) {
    seed();
    std::vector<nlohmann::json> picks;
    QVAddressRouteParams params;
    params["select"] = nlohmann::json(true);
    params["handler"] = QVAddressPickHandler([&](const nlohmann::json& a) { picks.push_back(a); });
    params["id"] = nlohmann::json(1);
    params["provinceCode"] = nlohmann::json("13");
    params["type"] = nlohmann::json(1);
    auto weakBook = openBook(params);
    {
        // This strong reference ends with the block. Held any longer, it would keep the screen
        // alive and weakBook could not expire.
        auto book = weakBook.lock();
        ASSERT_TRUE(book);
        EXPECT_EQ(book->title(), "选择收货地址");
        // The route's provinceCode travels as provinceId in the list request. Addresses of
        // province 13 are then expected in section 0 and the others in section 1.
        const auto sent = server().requests(KVServerHost::API, "/xhr/front/user/address/ship/query").back();
        EXPECT_EQ(sent.params.find("provinceId")->second, "13");
        EXPECT_EQ(rows(book, 0), (std::vector<std::string>{"张三", "王五"}));
        EXPECT_EQ(rows(book, 1), std::vector<std::string>{"李四"});
        EXPECT_TRUE(toastShows("以下地址不在配送范围内"));
        auto outOfRange = row(book, "李四", 1);
        EXPECT_FALSE(outOfRange->disabledMask()->isHidden());
        EXPECT_TRUE(outOfRange->editButton()->isHidden());
        EXPECT_FALSE(row(book, "张三")->checkButton()->isHidden()) << "preselected by id";
        EXPECT_EQ(row(book, "王五")->phoneLabel()->text(), "138000") << "six characters stay unmasked";

        // Tapping an out-of-range row does nothing; another deliverable row moves the pick and leaves.
        driver.tap(outOfRange->wrapper());
        driver.settle();
        EXPECT_EQ(top(), book);
        driver.tap(row(book, "王五")->wrapper());
        driver.settle();
        EXPECT_NE(top(), book);
    }
    driver.settle();
    EXPECT_TRUE(weakBook.expired());
    // Exactly one call is expected, although the pick moved from 1 to 3: the handler gets the
    // final choice, not each change.
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0]["shipAddressId"], 3);
    EXPECT_EQ(picks[0]["name"], "王五");
}

TEST_F(AddressBookTest, RouteParametersDecideTheModeAndTheHandler) {
    seed();
    // One route to try. select is the raw parameter, mode the displayMode() expected from it (1
    // when picking), and picks how often the handler should have been called after leaving. In the
    // last case there is no handler, so the count stays 0 even in mode 1.
    struct Case {
        nlohmann::json select;
        bool withHandler;
        unsigned long mode;
        size_t picks;
    } cases[] = {
        {"1", true, 0, 0},        // only the text "true" selects
        {"true", true, 1, 1},
        {1, true, 1, 1},
        {nullptr, true, 0, 0},
        {true, false, 1, 0},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so counts do not add up. The handler holds a reference to it, so
        // the screen must be gone before this iteration ends, which the pop below sees to.
        std::vector<nlohmann::json> picks;
        QVAddressRouteParams params;
        params["select"] = c.select;
        if (c.withHandler) params["handler"] = QVAddressPickHandler([&](const nlohmann::json& a) { picks.push_back(a); });
        params["id"] = nlohmann::json(2);
        auto weakBook = openBook(params);
        {
            auto book = weakBook.lock();
            ASSERT_TRUE(book);
            EXPECT_EQ(book->displayMode(), c.mode) << c.select;
        }
        JQRouter::instance()->popViewControllerAnimated(false);
        driver.settle();
        EXPECT_TRUE(weakBook.expired());
        ASSERT_EQ(picks.size(), c.picks) << c.select;
        // Left by the back button: the preselected address comes back.
        if (c.picks) {
            EXPECT_EQ(picks[0]["shipAddressId"], 2);
        }
    }

    // A handler that is no closure is a harmless one; nothing preselected without a listed id.
    QVAddressRouteParams params;
    params["select"] = nlohmann::json(true);
    params["handler"] = nlohmann::json("not a closure");
    params["id"] = nlohmann::json(99);
    auto weakBook = openBook(params);
    {
        auto book = weakBook.lock();
        ASSERT_TRUE(book->handler());
        // The seeded ids are 1 to 3, so 99 matches nothing, and the first row is not picked in its
        // place.
        EXPECT_FALSE(book->tableView()->pickedModel());
    }
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();
    EXPECT_TRUE(weakBook.expired());
}

// No id is passed and the book is empty at opening, so there is no pick at first. Once a refresh
// brings addresses, the first of them becomes the pick and is handed back on leaving.
TEST_F(AddressBookTest, TheFirstAddressMadeFromAnEmptyListIsPicked) {
    std::vector<nlohmann::json> picks;
    QVAddressRouteParams params;
    params["select"] = nlohmann::json(true);
    params["handler"] = QVAddressPickHandler([&](const nlohmann::json& a) { picks.push_back(a); });
    auto weakBook = openBook(params);
    {
        auto book = weakBook.lock();
        EXPECT_FALSE(book->tableView()->pickedModel());
        // Seeding has to come after opening; done earlier, the list would never have been empty.
        seed();
        const size_t before = listRequests();
        book->tableView()->refresh();
        waitForReload(book, before + 1);
        ASSERT_TRUE(book->tableView()->pickedModel());
        EXPECT_EQ(book->tableView()->pickedModel()->name(), "张三");
    }
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0]["shipAddressId"], 1);
}

// Address 1 stays the pick while 王五, a different address, is first saved and then deleted. The two
// changes affect the pick differently even though neither touches the picked address.
TEST_F(AddressBookTest, DeletingAnyAddressDropsThePickButSavingKeepsIt) {
    seed();
    std::vector<nlohmann::json> picks;
    QVAddressRouteParams params;
    params["select"] = nlohmann::json(true);
    params["handler"] = QVAddressPickHandler([&](const nlohmann::json& a) { picks.push_back(a); });
    params["id"] = nlohmann::json(1);
    auto weakBook = openBook(params);
    {
        auto book = weakBook.lock();
        ASSERT_EQ(book->tableView()->pickedModel()->shipAddressId, 1);

        // Saving another address keeps the pick, matched again after the reload.
        size_t before = listRequests();
        driver.tap(row(book, "王五")->editButton());
        driver.settle();
        auto editor = topAs<QVAddressEditorViewController>();
        ASSERT_TRUE(editor);
        // The seeded mobile has six characters and the editor refuses to save anything but eleven,
        // so a full number is needed for the save to go out.
        editor->cells()[1]->valueField()->setText("13700002222");
        driver.tap(editor->saveButton());
        waitForReload(book, before + 1);
        ASSERT_TRUE(book->tableView()->pickedModel());
        EXPECT_EQ(book->tableView()->pickedModel()->shipAddressId, 1);
        EXPECT_FALSE(row(book, "张三")->checkButton()->isHidden());

        // Deleting another one drops it.
        before = listRequests();
        driver.tap(row(book, "王五")->editButton());
        driver.settle();
        editor = topAs<QVAddressEditorViewController>();
        driver.tap(editor->deleteButton());
        driver.settle();
        driver.tapText("确定");
        waitForReload(book, before + 1);
        EXPECT_FALSE(book->tableView()->pickedModel());
        EXPECT_EQ(rows(book, 0), (std::vector<std::string>{"张三", "李四"}));
    }
    JQRouter::instance()->popViewControllerAnimated(false);
    driver.settle();
    ASSERT_EQ(picks.size(), 1u);
    // The handler is still called once when the pick has been dropped, but with an empty value, so
    // whoever supplies a handler must cope with no address.
    EXPECT_TRUE(picks[0].empty());
}

}  // namespace
