// The invoice form: reading the route, the three forms, checks, sending to
// the local invoice endpoints and answering the checkout's service.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Dispatch/RunLoop.h"
#include "JQPlatform/JQLifecycleManager.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Popup/JQAlertView.h"
#include "LWRouter/LWNavigationController.h"
#include "LocalServer/KVBrandCartServer.h"
#include "QVInvoice/QVInvoiceServiceProtocol.h"
#include "QVInvoice/QVInvoiceStatistics.h"
#include "QVInvoice/QVInvoiceViewController.h"
#include "QVNetworking/QVMediator.h"
#include "QVUser/QVUserManager.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/UIKit.h"
#include "support/AppServerEnvironment.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"
#include "support/TestSupport.h"

// The checkout as the form sees it: it keeps what it is answered.
class InvoiceTestCheckout : public NSObject {
    OBJC_CLASS(InvoiceTestCheckout, NSObject)
public:
    // The pointer form of any_cast gives null for another type instead of throwing. Only an info
    // that holds exactly an nlohmann::json is kept; anything else leaves `answers` unchanged, and
    // the waiting test then fails.
    void invoiceInfoUpdate(const std::any& info) {
        if (const auto* dict = std::any_cast<nlohmann::json>(&info)) answers.push_back(*dict);
    }
    std::vector<nlohmann::json> answers;
};
// Ties the selector to the C++ method, so that a service called by selector reaches this class.
OBJC_REGISTER(InvoiceTestCheckout,
              [](objc::Class* c) { c->addMethod(kQVInvoiceInfoUpdateSelector, &InvoiceTestCheckout::invoiceInfoUpdate); });

namespace {

// The member logs in with this token, and the tests use the same one to ask the server for that
// member's invoices.
constexpr const char* kToken = "invoice-member-1";
// Takes the invoice of a checkout that has no order yet. A route with an orderId is sent to
// kSupply instead.
constexpr const char* kSave = "/xhr/front/trade/invoice/saveTempInvoice";
constexpr const char* kSupply = "/xhr/front/trade/invoice/supply";

class Environment : public kvtest::AppServerEnvironment {
public:
    // Built on first use and kept for the whole run, so SetUp has to reset the server and the
    // member for each test.
    static Environment& shared() {
        static Environment environment;
        return environment;
    }

private:
    Environment() : AppServerEnvironment("kv-invoice") {}
};
Environment& env() { return Environment::shared(); }

class InvoiceFormTest : public ::testing::Test, protected kvtest::RoutedWindow {
protected:
    void SetUp() override {
        KVTestDriver::prepareEnvironment();
        env().server().reset();
        KVBrandCart::install(env().server());
        kvtest::resetMemberState(env());
        kvtest::logInMember({.userId = "u-invoice", .token = kToken});
        // The recorder captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        QVInvoiceStatistics::setRecorder([this](const std::string& e, const nlohmann::json& p) { events.push_back({e, p}); });
        // Makes the zuderezado scheme known to the router; open() relies on it.
        JQLifecycleManager::instance()->registerModuleClass(nullptr, "RouterScheme", nlohmann::json{{"scheme", "zuderezado"}});
        checkout = std::make_shared<InvoiceTestCheckout>();
        QVMediator::sharedInstance()->registerService(checkout, std::string(kQVInvoiceServiceProtocol));
        openWindow();
        driver.runUntilIdle();
    }
    void TearDown() override {
        // The mediator is shared between tests, so the checkout is taken out again; otherwise a
        // later form could answer an old one.
        QVMediator::sharedInstance()->removeServiceForProtocol(std::string(kQVInvoiceServiceProtocol));
        QVInvoiceStatistics::setRecorder(nullptr);
        closeRoutedWindow();
        KVTestDriver::resetUIState();
        driver.settle(30);
    }

    bool runUntil(const std::function<bool()>& done, double seconds = 20) { return kvtest::runClockUntil(done, seconds); }
    // Takes turns between the driver's clock and the main run loop, 0.8 and 0.4 seconds in all, so
    // that work passed from one to the other gets done.
    void settle() {
        for (int i = 0; i < 8; ++i) {
            driver.advance(0.1);
            RunLoop::main().runFor(0.05);
        }
    }

    // The route carries the invoice data as JSON text, hence the dump(). Returns null if the form
    // is not on top in time.
    std::shared_ptr<QVInvoiceViewController> open(const nlohmann::json& info) {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://invoice", {{"invoiceIntiInfo", info.dump()}});
        std::shared_ptr<QVInvoiceViewController> form;
        runUntil([&] {
            form = topScreen<QVInvoiceViewController>();
            return form && form->isViewLoaded();
        });
        settle();
        if (form) form->tableView()->layoutIfNeeded();
        return form;
    }

    // Types into the editable row with this title (or placeholder) and ends editing.
    void fill(const std::shared_ptr<QVInvoiceViewController>& form, const std::string& label, const std::string& text) {
        // Goes through the rows from the top and scrolls to each, because a row out of sight has
        // no cell. Rows of other kinds fail the cast and are passed over, and the first field with
        // this label is used.
        for (long row = 0; row < static_cast<long>(form->cellDataList().size()); ++row) {
            form->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0), UITableViewScrollPosition::Middle,
                                                      false);
            form->tableView()->layoutIfNeeded();
            auto cell = std::dynamic_pointer_cast<QVInvoiceEditCell>(
                form->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
            if (!cell || cell->textField()->accessibilityLabel() != label) continue;
            ASSERT_TRUE(driver.tap(cell->textField()));
            cell->textField()->setText("");
            if (!text.empty()) driver.typeText(text);
            // With an empty text nothing is typed, so ending the edit is the step that lets the
            // form take over the erased value.
            form->view()->endEditing(true);
            return;
        }
        FAIL() << "no row " << label;
    }

    // submitClicked() only runs the checks and asks for confirmation; the request leaves when the
    // alert is confirmed. If a check fails there is no alert, and this helper fails with it.
    void submitAndConfirm(const std::shared_ptr<QVInvoiceViewController>& form) {
        form->submitClicked();
        auto alert = driver.findFirst<JQAlertView>();
        ASSERT_TRUE(alert);
        alert->enterButtonClicked();
    }

    std::vector<KVServerRequest> calls(const std::string& path) const {
        return env().server().requests(KVServerHost::API, path);
    }

    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::shared_ptr<InvoiceTestCheckout> checkout;
    KVTestDriver driver;
};

// A proposal for an ordinary invoice with an e-mail row and no VAT dictionary. Tests copy it and
// change single values; shipAddressId is there to show that keys the form does not know survive.
const nlohmann::json kProposal = {{"submitType", 0},
                                  {"invoiceEnable", true},
                                  {"editEnable", true},
                                  {"emailEnable", true},
                                  {"normalInvoiceVO", {{"content", "商品明细"}, {"price", "¥117.20"}, {"shipAddressId", 9}}}};

TEST_F(InvoiceFormTest, PersonalInvoiceIsFilledSentAsTemporaryAndHandedBack) {
    auto form = open(kProposal);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cellDataList().size(), 9u);
    fill(form, "请输入个人或者姓名", "张三");
    fill(form, "收票人手机", "13812345678");
    fill(form, "收票邮箱", "zhang.san@example.com");
    submitAndConfirm(form);
    ASSERT_TRUE(runUntil([&] { return !checkout->answers.empty(); }));
    // The checkout is answered only after the save call, so by now there is a last request to
    // read.
    const auto body = calls(kSave).back().json();
    EXPECT_EQ(body["realName"], "张三");
    EXPECT_EQ(body["mobile"], "13812345678");
    EXPECT_EQ(body["type"], 0);
    EXPECT_EQ(body["titleType"], 0);
    EXPECT_EQ(body["shipAddressId"], 9);  // unknown to the form, kept
    EXPECT_FALSE(body.contains("orderId"));
    const auto& answer = checkout->answers[0];
    EXPECT_EQ(answer["submitType"], 0);
    // The checkout gets the same dictionary that was sent, with the typed values and the unknown
    // keys in it.
    EXPECT_EQ(answer["normalInvoiceVO"], body);
    EXPECT_EQ(answer["invoiceEnable"], true);
    EXPECT_EQ(KVBrandCart::invoices(env().server(), kToken).size(), 1u);
    ASSERT_TRUE(runUntil([&] { return nav->viewControllers().size() == 1; }));  // the form closed
}

TEST_F(InvoiceFormTest, SpecialInvoiceForAnOrderCarriesTheOrderAndKeepsTheOrdinaryValues) {
    nlohmann::json info = kProposal;
    // Given as text on purpose: "2" must select the same form as the number 2.
    info["submitType"] = "2";
    info["orderId"] = 880012;
    info["addTaxInvoiceVO"] = {{"content", "商品明细"}, {"price", "¥117.20"}};
    auto form = open(info);
    ASSERT_EQ(form->submitType(), 2);
    EXPECT_EQ(form->cellDataList().size(), 15u);
    // The last value is no e-mail address and still goes through, as this form asks for a value
    // there but does not check its shape; the personal form does.
    for (auto [label, text] : {std::pair{"请输单位名称", "澜岫科技有限公司"}, {"*纳税人识别号", "91310000MA1K"},
                               {"*注册地址", "上海市黄浦区1号"}, {"*注册电话", "021-12345678"},
                               {"*开户银行", "某银行上海分行"}, {"*银行账户", "6222000011112222"}, {"收票邮箱", "any text"}})
        fill(form, label, text);
    submitAndConfirm(form);
    ASSERT_TRUE(runUntil([&] { return !checkout->answers.empty(); }));
    const auto body = calls(kSupply).back().json();
    EXPECT_EQ(body["orderId"], 880012);
    EXPECT_EQ(body["type"], 1);
    EXPECT_EQ(body["titleType"], 1);
    EXPECT_EQ(checkout->answers[0]["submitType"], 2);
    // The edits went into the VAT dictionary, so the ordinary one comes back just as the route
    // delivered it.
    EXPECT_EQ(checkout->answers[0]["normalInvoiceVO"], kProposal["normalInvoiceVO"]);
    EXPECT_EQ(events.front().second, (nlohmann::json{{"orderid", 880012}}));
}

TEST_F(InvoiceFormTest, ChecksStopAtTheFirstMissingFieldInOrder) {
    // Each row leaves out or spoils one field after the ones before it are filled, so the message
    // shows where the checks stop. In the two format cases the address has an @ and a dot and is
    // refused all the same.
    struct Case {
        int kind;
        nlohmann::json values;
        const char* message;
    };
    const Case cases[] = {
        {0, {{"mobile", "1"}}, "请输入发票抬头"},
        {0, {{"realName", "张三"}}, "请输入手机号"},
        {0, {{"realName", "张三"}, {"mobile", "1"}}, "请输入电子发票邮箱"},
        {0, {{"realName", "张三"}, {"mobile", "1"}, {"email", "a@b.c"}}, "邮箱格式不正确"},
        {0, {{"realName", "张三"}, {"mobile", "1"}, {"email", "a b@bb.com"}}, "邮箱格式不正确"},
        {1, {{"title", "澜岫"}, {"mobile", "1"}}, "请输入纳税人识别号"},
        {2, {{"title", "澜岫"}, {"taxNumber", "9"}, {"registeredAddress", "x"}}, "请输入注册手机号"},
        {2, {{"title", "澜岫"}, {"taxNumber", "9"}, {"registeredAddress", "x"}, {"registeredMobile", "x"},
             {"depositBank", "x"}, {"bankAccount", "x"}}, "请输入电子发票邮箱"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // The same values go into both dictionaries, so one table serves all three kinds,
        // whichever dictionary a kind reads.
        nlohmann::json info = {{"submitType", c.kind}, {"emailEnable", true}, {"normalInvoiceVO", c.values},
                               {"addTaxInvoiceVO", c.values}};
        auto form = std::make_shared<QVInvoiceViewController>();
        form->readInvoiceIntiInfo(info.dump());
        form->view()->setFrame(window->bounds());
        // The form is placed in the window without a route, so that its message can be found on
        // screen.
        root->view()->addSubview(form->view());
        form->submitClicked();
        EXPECT_TRUE(driver.findByText(c.message));
        EXPECT_FALSE(driver.findFirst<JQAlertView>());
        form->view()->removeFromSuperview();
        // Lets the message disappear. Some neighbouring cases expect the same text, and a leftover
        // one would let the next case pass by mistake.
        driver.advance(2.5);
    }
    EXPECT_TRUE(calls(kSave).empty());
}

TEST_F(InvoiceFormTest, AnEmptiedFieldIsSentEmptyNotAsItsOldValue) {
    nlohmann::json info = kProposal;
    info["emailEnable"] = false;
    info["normalInvoiceVO"]["realName"] = "张三";
    info["normalInvoiceVO"]["mobile"] = "13812345678";
    auto form = open(info);
    fill(form, "请输入个人或者姓名", "");
    form->submitClicked();
    EXPECT_TRUE(driver.findByText("请输入发票抬头"));  // the erased name is not sent behind the member's back
    // The key must still be there with an empty text; a removed key would give "?" here.
    EXPECT_EQ(form->normalJsonDict()->value("realName", "?"), "");
    fill(form, "请输入个人或者姓名", "李四");
    submitAndConfirm(form);
    ASSERT_TRUE(runUntil([&] { return !calls(kSave).empty(); }));
    EXPECT_EQ(calls(kSave).back().json()["realName"], "李四");
}

TEST_F(InvoiceFormTest, OneSubmissionAtATime) {
    nlohmann::json info = kProposal;
    info["emailEnable"] = false;
    info["normalInvoiceVO"]["realName"] = "张三";
    info["normalInvoiceVO"]["mobile"] = "13812345678";
    // The delay holds the first request open while the calls below are made.
    env().server().setFault(KVServerHost::API, "POST", kSave, {.delayMs = 400});
    auto form = open(info);
    form->sendInvoice();
    form->sendInvoice();
    // Asked while the first request is under way, the form shows no alert, so there is nothing the
    // member could confirm twice.
    form->submitClicked();  // no second confirmation while one is on its way
    EXPECT_FALSE(driver.findFirst<JQAlertView>());
    EXPECT_TRUE(form->isSubmitting());
    ASSERT_TRUE(runUntil([&] { return checkout->answers.size() == 1; }));
    // Gives a stray second request or answer time to arrive before the counts are checked.
    settle();
    EXPECT_EQ(calls(kSave).size(), 1u);
    EXPECT_EQ(checkout->answers.size(), 1u);
}

TEST_F(InvoiceFormTest, FailuresShowTheServersWordOrATransportMessageAndTheFormStays) {
    nlohmann::json info = kProposal;
    info["emailEnable"] = false;
    info["normalInvoiceVO"]["realName"] = "张三";
    info["normalInvoiceVO"]["mobile"] = "13812345678";
    auto form = open(info);
    // The server's own refusal is shown word for word, while an HTTP error and a dropped
    // connection have no such text and share one fixed message.
    struct Case {
        std::function<void()> arrange;
        std::string toast;
    };
    const Case cases[] = {
        {[] { KVBrandCart::failNext(env().server(), kSave, 4010, "发票抬头不合规"); }, "发票抬头不合规"},
        {[] { env().server().setFault(KVServerHost::API, "POST", kSave, {.httpStatus = 502}); },
         QVInvoiceViewController::kTransportFailureMessage},
        {[] { env().server().setFault(KVServerHost::API, "POST", kSave, {.closeConnection = true}); },
         QVInvoiceViewController::kTransportFailureMessage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.toast);
        c.arrange();
        // Reports pile up over the whole run, so only growth from this number shows that this
        // failure was reported.
        const size_t reports = Bugly::recordedReports().size();
        form->sendInvoice();
        ASSERT_TRUE(runUntil([&] { return !form->isSubmitting(); }));
        EXPECT_TRUE(driver.findByText(c.toast));
        ASSERT_GT(Bugly::recordedReports().size(), reports);
        EXPECT_EQ(Bugly::recordedReports().back().code, 4044);
        EXPECT_EQ(Bugly::recordedReports().back().domain.rfind("发票save , ", 0), 0u);
        // Removes the fault so that the next case meets only its own.
        env().server().clearFaults();
        driver.advance(2.5);
    }
    EXPECT_TRUE(checkout->answers.empty());
    // Two controllers remain, the root and the form: a failure neither closes the form nor answers
    // the checkout.
    EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(InvoiceFormTest, AnOrderIdThatIsNotAWholeNumberIsRefused) {
    // A text of digits, a fraction, a negative number, a boolean and an object: none is converted,
    // not even "880012".
    for (const nlohmann::json& orderId : {nlohmann::json("880012"), nlohmann::json(12.5), nlohmann::json(-3),
                                          nlohmann::json(true), nlohmann::json::object()}) {
        SCOPED_TRACE(orderId.dump());
        nlohmann::json info = kProposal;
        info["emailEnable"] = false;
        info["orderId"] = orderId;
        info["normalInvoiceVO"]["realName"] = "张三";
        info["normalInvoiceVO"]["mobile"] = "13812345678";
        auto form = std::make_shared<QVInvoiceViewController>();
        form->readInvoiceIntiInfo(info.dump());
        form->view()->setFrame(window->bounds());
        root->view()->addSubview(form->view());
        form->submitClicked();
        EXPECT_TRUE(driver.findByText(QVInvoiceViewController::kBadOrderMessage));
        // Goes past the confirmation straight to sending, which must refuse the order id by
        // itself; the empty call lists below show that it does.
        form->sendInvoice();
        form->view()->removeFromSuperview();
        driver.advance(2.5);
    }
    settle();
    EXPECT_TRUE(calls(kSave).empty());
    EXPECT_TRUE(calls(kSupply).empty());
    // The server, asked directly, refuses an order invoice without a numeric order too.
    EXPECT_TRUE(KVBrandCart::invoices(env().server(), kToken).empty());
}

TEST_F(InvoiceFormTest, ChoicesSwitchFormsAndKeepWhatWasTyped) {
    auto form = open(kProposal);
    // Without a VAT dictionary the type row offers the ordinary invoice alone.
    auto type = std::dynamic_pointer_cast<QVInvoiceChooseModel>(form->cellDataList()[0]);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->title2, "");
    // Does what a tap on a choice reports: the chosen title is handed to the form, which switches
    // between the personal and the company rows.
    form->invoiceCellClicked({{"chooseTitle", "单位"}});
    ASSERT_EQ(form->submitType(), 1);
    fill(form, "请输单位名称", "澜岫科技");
    form->invoiceCellClicked({{"chooseTitle", "个人"}});
    EXPECT_EQ(form->submitType(), 0);
    form->invoiceCellClicked({{"chooseTitle", "单位"}});
    // In the company form the title field is row 3. Its text has outlived the switch to the
    // personal form and back.
    auto title = std::dynamic_pointer_cast<QVInvoiceEditerModel>(form->cellDataList()[3]);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text, "澜岫科技");
    EXPECT_EQ(events.back().second, (nlohmann::json{{"name", "单位"}}));

    // Unusable routes open the personal form with empty values and drop edits.
    for (const std::string& text : {std::string(""), std::string("not json"), std::string("[1,2]")}) {
        auto blank = std::make_shared<QVInvoiceViewController>();
        blank->readInvoiceIntiInfo(text);
        EXPECT_EQ(blank->submitType(), 0);
        EXPECT_FALSE(blank->normalJsonDict());
        blank->invoiceCellClicked({{"mobile", "1"}});
        EXPECT_FALSE(blank->normalJsonDict());
    }
    // A whole number is taken as it is, even -1, while a text that is no number falls back to the
    // personal form, 0.
    for (auto [submitType, kind] : {std::pair{nlohmann::json(2), 2}, {nlohmann::json(-1), -1}, {nlohmann::json("x"), 0}}) {
        auto other = std::make_shared<QVInvoiceViewController>();
        other->readInvoiceIntiInfo(nlohmann::json{{"submitType", submitType}}.dump());
        EXPECT_EQ(other->submitType(), kind);
    }
}

TEST(InvoiceRowsTest, RowsMeasureAndLayOutAsTheirModelsSay) {
    KVTestDriver::prepareEnvironment();
    auto tip = std::make_shared<QVInvoiceTipsModel>();
    tip->getCellHeight();
    // Without content the row keeps a height of 20; the long text below wraps and needs more than
    // twice that.
    EXPECT_DOUBLE_EQ(tip->cellHegiht, 20);
    tip->content = "开具增值税发票，确保开票信息需与贵司税务登记信息一致，避免因开票信息给贵公司带来损失";
    tip->getCellHeight();
    EXPECT_GT(tip->cellHegiht, 40);

    auto choose = std::make_shared<QVInvoiceChooseModel>();
    choose->title1 = "单位";
    auto chooseCell = std::make_shared<QVInvoiceButtonChooseCell>();
    chooseCell->bind(choose);
    // Only title1 is set, so there is no second choice to offer and its button must not show.
    EXPECT_TRUE(chooseCell->button2()->isHidden());

    const CGFloat width = UIScreen::mainScreen()->bounds().size.width;
    for (bool flag : {false, true}) {
        auto edit = std::make_shared<QVInvoiceEditerModel>();
        edit->needFlag = flag;
        auto cell = std::make_shared<QVInvoiceEditCell>();
        cell->setFrame(CGRectMake(0, 0, width, 52));
        cell->bind(edit);
        cell->layoutIfNeeded();
        // The field gives up 40 points of the width, and 24 more for the icon when the flag is
        // set: 335 and 311 on a screen 375 points wide.
        EXPECT_DOUBLE_EQ(cell->textField()->frame().size.width, width - 40 - (flag ? 24 : 0));
        EXPECT_EQ(cell->tipIcon()->isHidden(), !flag);
    }
}

}  // namespace
