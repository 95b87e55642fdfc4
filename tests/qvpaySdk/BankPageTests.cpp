// The bank channel in the real web engine: the cashier pushes the bank's
// page from the local payment host, the page's server asks for the bank
// page credential, and the page's report becomes the host's one result.
#include <optional>

#include "CashierTestSupport.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITableViewCell.h"
#include "WebKit/WKWebView.h"
#include "qvpaySdk/WebController.h"
#include "support/PageMarker.h"

using namespace cashiertest;

namespace {

// Fixture for payments that run through the bank's page in a real web view. A test opens a
// cashier, passes it to payByBank to get the pushed WebController, then reads the outcome from the
// cashier's recorder and from the requests the local server logged.
class BankPageTest : public CashierTest {
protected:
    // QVPaySettings::shared() is one object for the whole process and the refusal test overwrites
    // its credential. CashierTest::SetUp does not assign that field, so the working value is put
    // back here, before the base class takes the window down.
    void TearDown() override {
        QVPaySettings::shared().bankPageCredential = QVPayBankPageCredential{"kvbank", "kvbank-dev"};
        CashierTest::TearDown();
    }

    // Chooses the partner bank's row and pays; answers the bank's page.
    std::shared_ptr<WebController> payByBank(const std::shared_ptr<HostCashier>& cashier) {
        // The bank's row must be tapped first, because a new cashier starts with row 0 chosen. A
        // tap that does not land gives a null page, which the callers' ASSERT_TRUE turns into a
        // failure.
        if (!driver.tap(cashier->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)))) return nullptr;
        if (!driver.tap(cashier->payButton())) return nullptr;
        std::shared_ptr<WebController> page;
        // The cast gives null while the cashier is still on top, so the wait ends when the bank's
        // page has been pushed. On a time-out page stays null, which is why the wait's own answer
        // can be dropped.
        waitFor([&] {
            driver.runUntilIdle();
            page = std::dynamic_pointer_cast<WebController>(navigation->topViewController());
            return page != nullptr;
        });
        return page;
    }

    // Counts the logged requests for the bank page by whether they carried an Authorization
    // header, which tells the first, bare request from the one that answers the server's
    // challenge.
    size_t bankPageRequests(bool withCredential) {
        size_t n = 0;
        for (const auto& r : server().requests(KVServerHost::Pay, "/settle-api-server/bank/page")) {
            // The "!" binds first, then "==", and the bool adds 0 or 1. With withCredential false,
            // a request without the header gives false == false and is counted.
            n += !r.header("Authorization").empty() == withCredential;
        }
        return n;
    }
};

TEST_F(BankPageTest, ThePageGetsTheCredentialAndItsReportPaysTheOrder) {
    const std::string tn = tnOf("BANK");
    KVBrandPay::addOrder(server(), tn, "1288.00");
    auto cashier = openCashier(payable(tn));
    auto page = payByBank(cashier);
    ASSERT_TRUE(page);
    // The web engine has to load and run the page in real time, so this waits up to 30 seconds
    // instead of the usual 10.
    ASSERT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return !cashier->recorder->results.empty();
    }, 30));
    driver.runUntilIdle();
    // Comparing the whole vector also proves that the result came once.
    EXPECT_EQ(cashier->recorder->results, std::vector<std::string>{resultText("200", "支付成功")});
    EXPECT_TRUE(KVBrandPay::isPaid(server(), tn));
    EXPECT_GE(bankPageRequests(true), 1u) << "the page's server was answered with the credential";
    // The result can be recorded before the navigation controller is back at home, so the return
    // is waited for separately.
    EXPECT_TRUE(waitFor([&] {
        driver.runUntilIdle();
        return navigation->topViewController() == home;
    }));
}

TEST_F(BankPageTest, WithoutTheRightCredentialThePageShowsTheRefusalAndNothingIsReported) {
    struct Case {
        const char* name;
        std::optional<QVPayBankPageCredential> credential;
        // The exact number of page requests that may carry a credential: 0 when there is none to
        // offer, 1 when the wrong one is tried and refused.
        size_t triedWithCredential;
    };
    const Case cases[] = {
        {"none configured", std::nullopt, 0},
        // A refused credential is not offered again and again.
        {"wrong password", QVPayBankPageCredential{"kvbank", "wrong"}, 1},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one server and its request log, so the log is emptied to keep each count
        // to its own case.
        server().clearRequests();
        QVPaySettings::shared().bankPageCredential = c.credential;
        // tnOf counts whole seconds, so two quick cases could get the same number. The index keeps
        // them apart as REFUSED0 and REFUSED1.
        const std::string tn = tnOf("REFUSED" + std::to_string(index++));
        KVBrandPay::addOrder(server(), tn, "1288.00");
        auto cashier = openCashier(payable(tn));
        auto page = payByBank(cashier);
        ASSERT_TRUE(page);
        // Both conditions are needed: the title shows that the refusal page arrived, and the end
        // of loading that no further navigation is under way when the requests are counted.
        ASSERT_TRUE(waitFor([&] { return page->webView()->title() == "401" && !page->webView()->isLoading(); }, 30));
        EXPECT_EQ(bankPageRequests(true), c.triedWithCredential);
        // What the refused page still sent (a message, a report) has come
        // back and been handled once a later script's answer has.
        EXPECT_TRUE(kvtest::settlePage(*page->webView()));
        EXPECT_TRUE(cashier->recorder->results.empty());
        EXPECT_FALSE(KVBrandPay::isPaid(server(), tn));
        EXPECT_EQ(navigation->topViewController(), page) << "the page stays for the member to leave";
        // The next case pushes its own cashier on this same navigation controller, so it must
        // start from home again.
        navigation->popToRootViewControllerAnimated(false);
        driver.runUntilIdle();
    }
}

}  // namespace

namespace {

// The credential is answered only for the bank page's own origin over https.
TEST(BankPageCredential, GoesOnlyToThePagesOwnHttpsOrigin) {
    // The page is never loaded or shown. The challenge method is called directly, so no server is
    // needed, and the credential is whatever QVPaySettings::shared() holds at that moment.
    auto page = std::make_shared<WebController>();
    // The allowed origin comes from this address: https, bank.example.test, port 8443. Each case
    // after the first departs from it, or from a fresh challenge, in one respect.
    page->pageUrl = "https://bank.example.test:8443/settle-api-server/bank/page?tn=1";
    struct Case {
        const char* what;
        NSURLProtectionSpace space;
        // How many attempts the challenge says have already failed. With 1, even the right origin
        // gets no credential, which stops a refused one from being sent again.
        long failures;
        bool answered;
    };
    const std::string basic = NSURLAuthenticationMethodHTTPBasic;
    const Case cases[] = {
        {"its own origin", {"bank.example.test", 8443, "https", "bank", basic, false}, 0, true},
        {"the host in capitals", {"BANK.example.test", 8443, "https", "bank", basic, false}, 0, true},
        {"plain http on the host", {"bank.example.test", 8443, "http", "bank", basic, false}, 0, false},
        {"another port", {"bank.example.test", 9443, "https", "bank", basic, false}, 0, false},
        {"another host", {"other.example.test", 8443, "https", "bank", basic, false}, 0, false},
        {"a proxy", {"bank.example.test", 8443, "https", "bank", basic, true}, 0, false},
        {"after a refusal", {"bank.example.test", 8443, "https", "bank", basic, false}, 1, false},
    };
    for (const auto& c : cases) {
        // Starts empty for each case, so the ASSERT below fails if the handler was not called
        // before the method returned.
        std::optional<NSURLSessionAuthChallengeDisposition> disposition;
        bool withCredential = false;
        page->webViewDidReceiveAuthenticationChallenge(
            nullptr, std::make_shared<NSURLAuthenticationChallenge>(c.space, c.failures),
            [&](NSURLSessionAuthChallengeDisposition d, const NSURLCredential* credential) {
                disposition = d;
                withCredential = credential != nullptr;
            });
        ASSERT_TRUE(disposition) << c.what;
        // The disposition and the credential are checked separately, so that saying UseCredential
        // while passing null would not go unnoticed.
        EXPECT_EQ(*disposition == NSURLSessionAuthChallengeDisposition::UseCredential, c.answered) << c.what;
        EXPECT_EQ(withCredential, c.answered) << c.what;
    }
}

}  // namespace
