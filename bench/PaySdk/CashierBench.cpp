// One payment through the cashier against the local payment host, as a
// member pays: the pay button's request, the hand-off to the bank-card
// wallet (answering at once), the wallet's callback through the app, the
// notice and the host's query that confirms the payment, to the result the
// host app receives. Real HTTPS over loopback; the wallet settles with the
// host over plain HTTP first.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>

#include "Dispatch/KVClock.h"
#include "Dispatch/RunLoop.h"
#include "Foundation/NSLog.h"
#include "Foundation/NSURL.h"
#include "Kits/PayChannels/KVPayChannelSimulator.h"
#include "LocalServer/KVBrandPayServer.h"
#include "LocalServer/KVLocalServer.h"
#include "UIKit/KVTestDriver.h"
#include "UIKit/NSUserActivity.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UINavigationController.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIWindow.h"
#include "certs/KVTestCertificates.h"
#include "qvpaySdk/PayResult.h"
#include "qvpaySdk/QVPaySettings.h"
#include "qvpaySdk/UnionPayViewController.h"

namespace {

// The way back from the wallet: the app passes the callback URL here, and PayResult's answer to
// whether it handled the URL is returned unchanged.
class BenchHostDelegate : public UIResponder {
    OBJC_CLASS(BenchHostDelegate, UIResponder)
public:
    bool openURL(UIApplication*, const std::shared_ptr<NSURL>& url, const UIApplicationOpenURLOptions&) {
        return PayResult::sharedInstance()->zAdiHandlerOpenURL(url);
    }
};

// Each cashier has its own instance, so count starts at 0 for every payment and the benchmark can
// wait for it to rise.
class BenchResults : public PayResultDelegate {
public:
    int count = 0;
    std::string last;
    void zAdiResult(const std::string& result) override {
        ++count;
        last = result;
    }
};

// tn has to be set before the controller is pushed, because viewDidLoad opens the order with it.
class BenchCashier : public UnionPayViewController {
    OBJC_CLASS(BenchCashier, UnionPayViewController)
public:
    std::string tn;
    std::shared_ptr<BenchResults> results = std::make_shared<BenchResults>();
    void viewDidLoad() override {
        UnionPayViewController::viewDidLoad();
        // The delegate is in place before the order is opened, so a result that comes early still
        // has a receiver. The cashier's shared pointer keeps it alive.
        setDelegate(results);
        orderPayInit("TEST", "KvDevSecret12345", "KvDevSecret12345");
        // The amount has to stay equal to the one given to KVBrandPay::addOrder in the loop.
        orderPay(tn, "SO-" + tn, "1288.00", std::string(R"({"COUNTDOWN_SECOND":900})"));
    }
};

double realNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void BM_CashierPayRoundTrip(benchmark::State& state) {
    KVTestDriver::prepareEnvironment(realNow());
    KVLocalServer server;
    if (!server.start()) {
        state.SkipWithError("local server did not start");
        return;
    }
    // The limit is set far above what one payment at a time can reach, so it does not shape the
    // timing.
    KVBrandPay::install(server, {.requestsPerSecond = 1000000});
    QVPaySetPaymentHost(server.baseURL(KVServerHost::Pay));
    std::ifstream der(KVTestServerCertificateDER, std::ios::binary);
    QVPaySettings::shared().pinnedCertificates =
        std::vector<NSData>{NSData(std::istreambuf_iterator<char>(der), std::istreambuf_iterator<char>())};
    // Comes after the payment host and the pinned certificate are set, so that requests from here
    // on start from both.
    QVPayResetSession();
    // The settlement address is on the same local Pay host; the false argument asks for its plain
    // HTTP address.
    KVPayChannelSimulator::shared().setScript(
        KVPayChannel::UnionPay,
        {KVPayChannelOutcome::Success, true, 0, server.baseURL(KVServerHost::Pay, false) + "/settle-api-server/local/settle"});
    // The delegate is looked up by class name, which works because OBJC_REGISTER below registers
    // it.
    auto app = UIApplication::launch("BenchHostDelegate");
    auto window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
    auto navigation = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();

    // The framework logs each request and answer; thirty round trips of
    // them would bury the figures, so the run keeps only a count.
    std::atomic<int> logged = 0;
    // The sink refers to a local counter, so the previous one must be put back before this
    // function returns.
    const KVLogSink previousSink = KVSetLogSink([&logged](const std::string&) { ++logged; });
    int paid = 0;
    int order = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cashier = std::make_shared<BenchCashier>();
        // The counter keeps numbers apart within one second: two payments in the same second end
        // in -0 and -1.
        cashier->tn = "KVBENCH" + std::to_string(static_cast<long long>(realNow())) + "-" + std::to_string(order++);
        // The host must know the order before the push, since loading the view starts orderPay.
        // That setup is drained from the run loop while timing is paused.
        KVBrandPay::addOrder(server, cashier->tn, "1288.00");
        navigation->pushViewController(cashier, false);
        RunLoop::main().runUntilIdle(5);
        state.ResumeTiming();

        // The timed span runs from this action to the delegate's result.
        UIApplication::kvPerformAction("ZAdiSubmit:", cashier, cashier->payButton(), nullptr);
        RunLoop::main().runUntil([&] { return cashier->results->count > 0; }, 10);
        // After a 10-second wait without a result, last is still empty and the payment is not
        // counted. The quotes belong to the search, so a value such as "2000" does not match.
        if (cashier->results->last.find("\"200\"") != std::string::npos) ++paid;

        state.PauseTiming();
        // The finished cashier leaves the stack, and its remaining work runs untimed before the
        // next payment.
        navigation->popToRootViewControllerAnimated(false);
        RunLoop::main().runUntilIdle(5);
        state.ResumeTiming();
    }
    KVSetLogSink(previousSink);
    // A total, not a rate: with 30 iterations, 30 means that every payment was confirmed.
    state.counters["paid"] = paid;
    state.counters["log lines"] = logged.load();
    window->setHidden(true);
    UIApplication::resetForTesting();
}

}  // namespace

// Binds openURL to the app event, so that UIApplication can reach it through the runtime.
OBJC_REGISTER(BenchHostDelegate,
              [](objc::Class* cls) { cls->addMethod(UIAppEvent::openURLOptions, &BenchHostDelegate::openURL); });
OBJC_REGISTER(BenchCashier);

BENCHMARK(BM_CashierPayRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(30);
