// The address editor against the local server: adding with the region
// sheet, editing, deleting, the checks made before sending, input cut on
// character boundaries, and failures that keep what the member typed.
#include <gtest/gtest.h>

#include "AddressScreenSupport.h"
#include "Foundation/NSString.h"
#include "QVAddressManager/QVAddressStatistics.h"
#include "QVAddressManager/Widgets/QVTextLength.h"
#include "QVNetworking/QVServerCodes.h"
#include "UIKit/UIScreen.h"

namespace {

using addresstest::AddressScreenTest;

// Fixture for tests that drive the editor directly. The base class gathers in results what the
// updated handler reports, 1 for a saved address and 2 for a deleted one, while saves() counts the
// save requests that reached the server.
class AddressEditorTest : public AddressScreenTest {
protected:
    // Gives a new address that passes every check made before sending, so a test can spoil one
    // field and know the outcome comes from that field. The region goes through the sheet because
    // its text field is disabled.
    std::shared_ptr<QVAddressEditorViewController> filledEditor() {
        auto editor = openEditor(std::nullopt);
        type(editor, 0, "张三");
        type(editor, 1, "13912345678");
        chooseRegion(editor, {"河北省"});
        type(editor, 3, "5号楼 3-201");
        return editor;
    }
    // Looks in the server's copy, not the screen's, and returns the first address with that name.
    // No match gives a JSON null, so check is_object() before reading fields.
    nlohmann::json stored(const std::string& name) {
        for (const auto& a : book())
            if (a["name"] == name) return a;
        return nullptr;
    }
};

TEST_F(AddressEditorTest, AMemberAddsAnAddressWithARegionFromTheSheet) {
    auto editor = filledEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "添加地址");
    EXPECT_FALSE(editor->deleteButton());
    const std::string regionText = editor->cells()[2]->valueField()->text();
    // rfind with position 0 is a prefix test. The test chose only the province, so the rest of the
    // text is left open.
    EXPECT_EQ(regionText.rfind("河北省", 0), 0u) << regionText;
    EXPECT_FALSE(editor->cells()[2]->valueField()->isEnabled()) << "only the sheet changes the region";

    EXPECT_TRUE(driver.tap(editor->saveButton()));
    // Waits for the handler's result and not for the request, since the request arrives at the
    // server before the editor has dealt with the answer.
    waitFor([this] { return !results.empty(); });
    driver.settle();
    ASSERT_EQ(results, std::vector<unsigned long>{1});
    EXPECT_NE(top(), editor) << "a saved address leaves the editor";

    const auto address = stored("张三");
    ASSERT_TRUE(address.is_object());
    EXPECT_EQ(address["mobile"], "13912345678");
    EXPECT_EQ(address["provinceId"], "13");
    EXPECT_EQ(address["provinceName"], "河北省");
    // Only 河北省 was chosen, yet the sheet must also deliver a city and a district. Their ids are
    // checked for being present, not for a particular value.
    EXPECT_FALSE(address["cityId"].get<std::string>().empty());
    EXPECT_FALSE(address["districtId"].get<std::string>().empty());
    EXPECT_EQ(address["address"], "5号楼 3-201");
    const auto sent = server().requests(KVServerHost::API, kQVAddressSavePathForTests).back().json();
    // An id of 0 marks an address the server has not seen yet; editing sends the stored id
    // instead.
    EXPECT_EQ(sent["shipAddressId"], 0);
    EXPECT_EQ(sent["userId"], addresstest::kUserId);
}

TEST_F(AddressEditorTest, EditingSendsTheIdAndTheDefaultSwitch) {
    KVBrandAddress::setAddresses(server(), addresstest::kToken, nlohmann::json::parse(R"([
        {"shipAddressId": 7, "name": "李四", "mobile": "13800001111", "provinceId": "11", "provinceName": "北京市",
         "cityId": "1101", "cityName": "北京市", "districtId": "110101", "districtName": "东城区",
         "address": "朝阳路 8号", "dft": false}])"));
    // The stored record goes through the model and back to JSON, so the editor receives what the
    // model writes out, not the server's raw text.
    auto model = QVAddressModel::modelWithJSON(book()[0]);
    auto editor = openEditor(model->toJSONObject());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->title(), "编辑地址");
    EXPECT_EQ(editor->cells()[0]->valueField()->text(), "李四");
    EXPECT_EQ(editor->cells()[2]->valueField()->text(), "北京市东城区") << "a municipality is named once";
    EXPECT_EQ(editor->cells()[3]->valueView()->inputText(), "朝阳路 8号");

    // Changing the switch from code raises no event, so the action is sent separately; the saved
    // dft depends on the editor hearing of it.
    editor->cells()[4]->switchButton()->setOn(true);
    editor->cells()[4]->switchButton()->sendActionsForControlEvents(UIControlEventValueChanged);
    type(editor, 0, "李四四");
    driver.tap(editor->saveButton());
    waitFor([this] { return !results.empty(); });
    const auto sent = server().requests(KVServerHost::API, kQVAddressSavePathForTests).back().json();
    EXPECT_EQ(sent["shipAddressId"], 7);
    EXPECT_EQ(sent["dft"], true);
    // Still one address: the save with id 7 changed the record in place and did not add a second.
    ASSERT_EQ(book().size(), 1u);
    EXPECT_EQ(book()[0]["name"], "李四四");
    // The region was never opened, so its stored parts must come through the save unchanged.
    EXPECT_EQ(book()[0]["districtName"], "东城区");
}

// The cases also fix the order of the checks. With the whole form empty the name is asked for
// first, and with region and detail both missing the region comes first.
TEST_F(AddressEditorTest, WhatTheServerWouldRefuseIsRefusedBeforeSending) {
    // What to fill in and the message expected. An empty string leaves that field untouched, and
    // region says whether the sheet is used.
    struct Case {
        const char* name;
        const char* mobile;
        bool region;
        const char* detail;
        const char* toast;
    } cases[] = {
        {"", "", false, "", "请填写收货人姓名"},
        {"张三", "1391234567", true, "5号楼", "手机号格式有误，请重新输入"},
        {"张三", "13912345678", false, "", "请选择省市区县"},
        {"张三", "13912345678", true, "", "请输入详细地址"},
        {"张三", "13912345678", true, "5号楼#3", "地址包含非法字符！"},
        {"张三", "13912345678", true, "5号楼\n3单元", "地址包含非法字符！"},
    };
    for (const auto& c : cases) {
        auto editor = openEditor(std::nullopt);
        ASSERT_TRUE(editor);
        if (*c.name) type(editor, 0, c.name);
        if (*c.mobile) editor->cells()[1]->valueField()->setText(c.mobile);
        if (c.region) chooseRegion(editor, {"河北省"});
        if (*c.detail) editor->cells()[3]->valueView()->setInputText(c.detail);
        driver.tap(editor->saveButton());
        driver.runUntilIdle();
        EXPECT_TRUE(toastShows(c.toast)) << c.toast << " for " << c.mobile << "/" << c.detail;
        // No request may have gone out, which shows that the message came from the editor's own
        // check and not from the server.
        EXPECT_EQ(saves(), 0u) << c.toast;
        EXPECT_EQ(top(), editor);
        JQRouter::instance()->popViewControllerAnimated(false);
        // The wait lets the toast disappear. The last two cases expect the same text, so a
        // leftover toast would make the second pass without being checked.
        driver.settle(3);
    }
    EXPECT_TRUE(results.empty());

    // The mobile is tested for its length only: 11 characters that are not
    // all digits go to the server, and the member sees its refusal.
    auto editor = filledEditor();
    ASSERT_TRUE(editor);
    // Three digits, a dash, four digits, a dash and two digits make 11 characters, just enough for
    // the length check.
    editor->cells()[1]->valueField()->setText("139-1234-56");
    driver.tap(editor->saveButton());
    ASSERT_TRUE(waitFor([this] { return saves() == 1; })) << "the editor sends it";
    EXPECT_EQ(server().requests(KVServerHost::API, kQVAddressSavePathForTests).back().json()["mobile"], "139-1234-56");
    driver.runUntilIdle();
    // The text equals the editor's own message, but here one save has been counted, so it comes
    // from the server's refusal.
    EXPECT_TRUE(toastShows("手机号格式有误，请重新输入"));
    EXPECT_EQ(top(), editor);
    EXPECT_TRUE(book().empty());
    EXPECT_TRUE(results.empty());
}

TEST_F(AddressEditorTest, InputIsCutBetweenWholeCharacters) {
    // The limit counts UTF-16 units, not characters or bytes. 楼 is one unit and the emoji two, so
    // "ab" plus the emoji is four units; a limit of 3 falls inside the emoji and only "ab"
    // remains.
    struct Case {
        std::string text;
        size_t limit;
        std::string kept;
    } cases[] = {
        {"ab\U0001F600", 3, "ab"},                  // a surrogate pair across the limit goes whole
        {"\U0001F44D\U0001F3FDx", 3, ""},            // an emoji with its skin tone is one character
        {"e\u0301f", 1, ""},                         // a letter keeps its combining accent
        {"楼楼楼", 2, "楼楼"},
        {"short", 10, "short"},
    };
    for (const auto& c : cases) EXPECT_EQ(QVTextCutToLength(c.text, c.limit), c.kept) << c.text;

    // A name pasted over 50 units is cut with the toast; a mobile over 11 silently.
    auto editor = openEditor(std::nullopt);
    // pasteText takes no target, so the field has to be tapped first to receive the text.
    driver.tap(editor->cells()[0]->valueField());
    // 49 letters and a two-unit emoji make 51. A cut at exactly 50 would split the emoji, so 49
    // letters are left.
    driver.pasteText(std::string(49, 'a') + "\U0001F600");
    driver.runUntilIdle();
    EXPECT_EQ(editor->cells()[0]->valueField()->text(), std::string(49, 'a'));
    EXPECT_TRUE(toastShows("字数已达上限50"));
    driver.tap(editor->cells()[1]->valueField());
    driver.pasteText("139123456789");
    EXPECT_EQ(editor->cells()[1]->valueField()->text(), "13912345678");

    // Pasting past 100 units into the detail keeps whole characters only.
    driver.tap(editor->cells()[3]->valueView()->inputTextView());
    std::string detail;
    for (int i = 0; i < 99; ++i) detail += "楼";
    // The same edge for the detail: 99 + 2 is 101 units, one over, and the whole emoji goes. The
    // overflow flag is set although the kept text is only 99 long.
    driver.pasteText(detail + "\U0001F600");
    driver.runUntilIdle();
    EXPECT_EQ(editor->cells()[3]->valueView()->inputText(), detail);
    EXPECT_TRUE(editor->cells()[3]->valueView()->inputOverflow());
    EXPECT_TRUE(toastShows("字数已达上限100"));
}

TEST_F(AddressEditorTest, AnOverLongStoredDetailIsCutBeforeSending) {
    // An older record holds more than the editor lets anyone type.
    std::string detail;
    for (int i = 0; i < 99; ++i) detail += "楼";
    QVAddressModel model;
    model.shipAddressId = 9;
    model.setName("王五");
    model.setMobile("13912345678");
    model.provinceId = "13";
    model.setProvinceName("河北省");
    // 99 + 2 gives 101 units, one above the limit, so exactly one 号 must be missing from what is
    // sent.
    model.setAddress(detail + "号号");
    KVBrandAddress::setAddresses(server(), addresstest::kToken, nlohmann::json::array({model.toJSONObject()}));
    auto editor = openEditor(model.toJSONObject());
    driver.tap(editor->saveButton());
    waitFor([this] { return !results.empty(); });
    const auto sent = server().requests(KVServerHost::API, kQVAddressSavePathForTests).back().json();
    // size() would count UTF-8 bytes, three for each of these characters and 300 in all, so the
    // length is taken in the units the limit uses.
    EXPECT_EQ(NSStringLength(sent["address"].get<std::string>()), 100u);
    EXPECT_EQ(sent["address"], detail + "号");
    EXPECT_EQ(results, std::vector<unsigned long>{1});
}

// Saves the same form three times: refused with a message to show, refused with a code that shows
// none, then accepted. Nothing is typed again in between, so the last save proves the form
// survived both refusals.
TEST_F(AddressEditorTest, AFailedSaveKeepsWhatTheMemberTyped) {
    auto editor = filledEditor();
    // The city and district come from the sheet and are not spelled out in the test, so the text
    // is remembered for comparison.
    const std::string region = editor->cells()[2]->valueField()->text();

    KVServerFault fault;
    fault.envelopeCode = kQVNetShowMessageCode;
    fault.envelopeMessage = "服务繁忙，请稍后再试";
    server().setFault(KVServerHost::API, "POST", kQVAddressSavePathForTests, fault);
    driver.tap(editor->saveButton());
    waitFor([this] { return saves() == 1 && driver.findByText("服务繁忙，请稍后再试"); });
    driver.runUntilIdle();
    EXPECT_TRUE(toastShows("服务繁忙，请稍后再试"));
    EXPECT_EQ(top(), editor);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(Bugly::recordedReports().size(), 1u);

    // Another code, or no answer at all: nothing shown, still on screen.
    fault.envelopeCode = 5000;
    fault.envelopeMessage = "internal";
    server().setFault(KVServerHost::API, "POST", kQVAddressSavePathForTests, fault);
    // Clears the first toast from the screen before the second attempt is judged.
    driver.settle(3);
    driver.tap(editor->saveButton());
    // saves() counts from the start of the test, so the second attempt is awaited as 2.
    waitFor([this] { return saves() == 2; });
    driver.runUntilIdle();
    EXPECT_FALSE(toastShows("internal"));
    EXPECT_EQ(top(), editor);

    EXPECT_EQ(editor->cells()[0]->valueField()->text(), "张三");
    EXPECT_EQ(editor->cells()[1]->valueField()->text(), "13912345678");
    EXPECT_EQ(editor->cells()[2]->valueField()->text(), region);
    EXPECT_EQ(editor->cells()[3]->valueView()->inputText(), "5号楼 3-201");

    server().clearFaults();
    driver.tap(editor->saveButton());
    waitFor([this] { return !results.empty(); });
    ASSERT_EQ(book().size(), 1u);
    EXPECT_EQ(book()[0]["name"], "张三");
    EXPECT_EQ(book()[0]["address"], "5号楼 3-201");
}

// Goes through the question twice, first answering 返回, which must leave both the editor and the
// server's record alone, then 确定.
TEST_F(AddressEditorTest, DeletingAsksFirstAndCancellingKeepsTheAddress) {
    KVBrandAddress::setAddresses(server(), addresstest::kToken, nlohmann::json::parse(R"([
        {"shipAddressId": 3, "name": "赵六", "mobile": "13800001111", "provinceId": "13", "address": "1号"}])"));
    auto editor = openEditor(book()[0]);
    ASSERT_TRUE(editor->deleteButton());
    driver.tap(editor->deleteButton());
    driver.settle();
    ASSERT_TRUE(toastShows("是否确定删除该地址信息"));
    driver.tapText("返回");
    driver.settle();
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(book().size(), 1u);

    driver.tap(editor->deleteButton());
    driver.settle();
    driver.tapText("确定");
    waitFor([this] { return !results.empty(); });
    driver.settle();
    // Only the confirmed delete reports. The cancelled one would have left an extra entry in this
    // list.
    EXPECT_EQ(results, std::vector<unsigned long>{2});
    EXPECT_TRUE(book().empty());
    EXPECT_NE(top(), editor);
}

// Both parameters have the wrong form. The editor falls back to adding (action 0) with empty
// fields, and still supplies a block that can be called.
TEST_F(AddressEditorTest, AnAddressParameterThatIsNoAddressOpensAnEmptyForm) {
    QVAddressRouteParams params;
    params["address"] = std::string("{not json");
    params["updatedHandler"] = std::string("not a closure");
    QVAddressPushURL(QVAddressEditorViewController::kURLPath, params);
    driver.settle();
    auto editor = topAs<QVAddressEditorViewController>();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->action(), 0u);
    EXPECT_EQ(editor->title(), "添加地址");
    EXPECT_EQ(editor->cells()[0]->valueField()->text(), "");
    ASSERT_TRUE(editor->updatedBlock());
    editor->updatedBlock()(1);  // the stand-in does nothing
}

// The value area begins at 107 and leaves 12 + 15 free on the right, so its width is the card's
// less 134. On a screen 375 wide the card is 345 and the area 211.
TEST_F(AddressEditorTest, TheValueAreaStartsAfterTheTitleAndKeepsClearOfTheCardsRightEdge) {
    auto editor = openEditor(std::nullopt);
    ASSERT_TRUE(editor);
    for (size_t row : {0u, 1u, 2u}) {
        const auto cell = editor->cells()[row];
        // Forces any pending layout now, so the frames read below are current.
        cell->layoutIfNeeded();
        const CGFloat card = cell->wrapper()->frame().size.width;
        EXPECT_EQ(card, UIScreen::mainScreen()->bounds().size.width - 30) << row;
        EXPECT_EQ(cell->valueFieldWrapper()->frame(), CGRectMake(107, 17.5, card - 107 - 12 - 15, 20)) << row;
        EXPECT_EQ(cell->valueField()->frame().size.width, card - 134) << row;
    }
}

// Uses 99 characters, below the limit of 100, so nothing is cut and growth alone is measured.
TEST_F(AddressEditorTest, ALongDetailGrowsItsRowAndMovesTheDefaultRowDown) {
    auto editor = openEditor(std::nullopt);
    const auto detail = editor->detailCell();
    const auto defaultRow = editor->defaultButtonCell();
    // Taken while the detail is still empty, as the position to compare with after the paste.
    const CGFloat shortBottom = CGRectGetMaxY(defaultRow->frame());
    driver.tap(detail->valueView()->inputTextView());
    std::string text;
    for (int i = 0; i < 99; ++i) text += "楼";
    driver.pasteText(text);
    driver.settle();
    EXPECT_GT(detail->frame().size.height, 55);
    // The text area stops growing at 133. With the 25 around it, the row can reach 158 at most,
    // and the default row follows 12 below.
    EXPECT_LE(detail->valueView()->frame().size.height, 133);
    EXPECT_EQ(detail->frame().size.height, detail->valueView()->frame().size.height + 25);
    EXPECT_EQ(defaultRow->frame().origin.y, CGRectGetMaxY(detail->frame()) + 12);
    EXPECT_GT(CGRectGetMaxY(defaultRow->frame()), shortBottom);
}

TEST_F(AddressEditorTest, TheSaveButtonIsRecordedWhenShownAndOnlyASavedAddressCountsItsTap) {
    std::vector<std::string> events;
    // The recorder must be in place before the editor opens, because showing the save button is
    // itself the first event.
    QVAddressStatistics::setRecorder([&events](const std::string& event, const nlohmann::json& parameters) {
        EXPECT_TRUE(parameters.empty()) << event;
        events.push_back(event);
    });
    auto editor = filledEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(events, std::vector<std::string>{"show_addresseditor_preservation"});

    // A refused save is no saved address.
    KVServerFault fault;
    fault.envelopeCode = 5000;
    server().setFault(KVServerHost::API, "POST", kQVAddressSavePathForTests, fault);
    driver.tap(editor->saveButton());
    waitFor([this] { return saves() == 1; });
    // Leaves time for a wrongly recorded tap to arrive, so the unchanged count means something.
    driver.settle(3);
    EXPECT_EQ(events.size(), 1u);

    server().clearFaults();
    driver.tap(editor->saveButton());
    waitFor([this] { return !results.empty(); });
    driver.settle();
    EXPECT_EQ(events, (std::vector<std::string>{"show_addresseditor_preservation", "click_addresseditor_preservation"}));
    // The recorder is shared beyond this test and refers to the local events vector, so it must be
    // removed before that vector goes out of scope.
    QVAddressStatistics::setRecorder(nullptr);
}

}  // namespace
