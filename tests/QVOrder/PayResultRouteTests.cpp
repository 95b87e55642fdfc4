// The pay result page's verdict parameter: "isSuc" comes as a boolean from
// the payment bridge and as text from a URL, and reads as the platform reads
// either.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "LWRouter/LWControllerRouteParam.h"
#include "QVOrder/QVPayResultViewController.h"
#include "UIKit/KVTestDriver.h"

namespace {

// Hands route parameters straight to a new pay result screen, without router or navigation, and
// reads back the fields it took from them. A fresh screen per call keeps one case's values from
// leaking into the next.
std::shared_ptr<QVPayResultViewController> routedWith(const nlohmann::json& params) {
    auto screen = std::make_shared<QVPayResultViewController>();
    auto param = std::make_shared<LWControllerRouteParam>();
    param->params = params;
    screen->receiveRoute(param);
    return screen;
}

TEST(PayResultRouteTest, IsSucReadsBooleansNumbersAndTextsAsThePlatform) {
    KVTestDriver::prepareEnvironment();
    struct Case {
        nlohmann::json value;
        bool isSuc;
    };
    // Text counts from its first significant character, after blanks, a sign and leading zeros:
    // "01" reaches the 1 and is true, while "0.9" stops at the point and is false. The number 0.5
    // is true because it is not zero.
    const std::vector<Case> cases = {
        {true, true},   {false, false}, {1, true},     {0, false},     {0.5, true},      {"1", true},
        {"0", false},   {" 1", true},   {"01", true},  {"+1", true},   {"7", true},      {"YES", true},
        {"true", true}, {"", false},    {"no", false}, {"0.9", false}, {nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(routedWith({{"orderId", "1024"}, {"isSuc", c.value}})->isSuc, c.isSuc) << c.value.dump();
    }
    EXPECT_FALSE(routedWith({{"orderId", "1024"}})->isSuc) << "no verdict is no success";
}

TEST(PayResultRouteTest, AQueryTimeoutNoIntegerHoldsSaturates) {
    KVTestDriver::prepareEnvironment();
    struct Case {
        nlohmann::json value;
        double seconds;
    };
    // Fractions are cut, not rounded, so 30.9 gives 30. 1e300 lies beyond 64 bits and is held at
    // the integer limit, which as a double is 2^63.
    const std::vector<Case> cases = {
        {30, 30}, {30.9, 30}, {"45", 45}, {1e300, 9223372036854775807.0}, {-1e300, -9223372036854775808.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(routedWith({{"orderId", "1024"}, {"payResultQueryTimeout", c.value}})->payResultQueryTimeout,
                  c.seconds)
            << c.value.dump();
    }
}

}  // namespace
