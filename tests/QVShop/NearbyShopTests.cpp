/*
 * Drives the nearby-shops screen through its route against a simulated location and a local
 * server. Location permission, position and place name are set before open when a test needs other
 * than the defaults, because the screen uses them while it loads. Tests then wait for the table or
 * a message to appear and read the view model, the cells and the address bar. Some go on to choose
 * a city, through the picker or directly on the screen, and the list is rebuilt for it. Several
 * checks read rendered pixels, since frames alone would not show them.
 */
#include <gtest/gtest.h>

#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "QVNetworking/QVNetConfig.h"
#include "QVShop/QVNearbyShopController.h"
#include "QVShop/QVShopRegionPicker.h"
#include "ShopTestSupport.h"
#include "UIKit/KVViewRenderer.h"

// The web page screen as this program knows it: it keeps its parameters.
class ShopTestWebPage : public ShopTestReservePage {
    OBJC_CLASS(ShopTestWebPage, ShopTestReservePage)
public:
    // Claims the webview route for the tests: a tap on a store pushes this page, and its inherited
    // query then shows which URL was asked for.
    static std::shared_ptr<LWControllerRouterConfig> configureRouter() {
        return LWControllerRouterConfig::initWithUrlPath("zuderezado://webview");
    }
};
OBJC_REGISTER(ShopTestWebPage);
LW_EXPORT_ROUTE(ShopTestWebPage);

namespace {

class NearbyShopTest : public shoptest::ShopScreenTest {
protected:
    std::shared_ptr<QVNearbyShopController> open() {
        JQRouter::instance()->pushViewControllerByUrl("zuderezado://nearbyshops");
        driver.settle();
        return topScreen<QVNearbyShopController>();
    }
    // Keeps the order of the view model, so comparing the result checks the sorting as well as the
    // selection of stores.
    static std::vector<std::string> ids(const QVNearbyShopController& screen) {
        std::vector<std::string> found;
        for (const auto& item : screen.viewModel.itemViewModels) found.push_back(item->model->shopId);
        return found;
    }
};

TEST_F(NearbyShopTest, ALocatedMemberSeesTheNearestStoresCityNearestFirst) {
    auto screen = open();
    ASSERT_TRUE(screen);
    // The table stays hidden until there are stores to show, so its visibility marks the end of
    // locating and loading.
    ASSERT_TRUE(runUntil([&] { return !screen->tableView()->isHidden(); }));
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"101", "102", "103", "104"}));
    EXPECT_EQ(screen->addressView()->text(), "上海市");
    // A reference into the current list. It is not used once another city is chosen below; from
    // there on the items are read afresh.
    const auto& first = screen->viewModel.itemViewModels.front();
    EXPECT_TRUE(first->isNearest());
    EXPECT_EQ(first->distanceText(), "距离1.1km");
    EXPECT_EQ(first->tagText(), "旗舰店");
    EXPECT_EQ(first->timeText(), "营业时间：10:00-22:00");
    const auto& second = screen->viewModel.itemViewModels[1];
    EXPECT_FALSE(second->isNearest());
    EXPECT_EQ(second->tagText(), "到店自提");
    EXPECT_EQ(second->timeText(), "营业时间：未知-未知");
    EXPECT_EQ(second->distanceText(), "距离4.8km");

    auto cell = std::dynamic_pointer_cast<QVNearbyShopCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->nearestTagImageView->isHidden());
    EXPECT_FALSE(cell->distanceLabel->isHidden());

    // Another city while located: by distance from the member, the first
    // tagged nearest however far it is.
    screen->addressView()->clickAddressView();
    QVShopRegionPicker::confirm("浙江省", "杭州市");
    driver.settle();
    EXPECT_EQ(ids(*screen), (std::vector<std::string>{"201", "202"}));
    EXPECT_TRUE(screen->viewModel.itemViewModels.front()->isNearest());
    // Distances are in metres, so the nearest store of Hangzhou is over 150 km from the member and
    // is tagged nearest all the same.
    EXPECT_GT(screen->viewModel.itemViewModels.front()->model->distance, 150000);
}

TEST_F(NearbyShopTest, TheBarIsClearWithABlackTitleAndACardsLeftBlockHoldsItsLinesFromTheTop) {
    auto screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->tableView()->isHidden(); }));
    EXPECT_EQ(jq_navigationBarBackgroundStyle(*screen), 0u) << "a clear bar";
    EXPECT_EQ(jq_navigationBarTitleStyle(*screen), 0u) << "a black title";
    auto bar = screen->navigationController()->navigationBar();
    ASSERT_TRUE(jq_standardAppearance(*bar));
    EXPECT_EQ(jq_standardAppearance(*bar)->backgroundColor, UIColor::clearColor());

    auto cell = std::dynamic_pointer_cast<QVNearbyShopCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    cell->layoutIfNeeded();
    // Title 24, address 31, tag 15 and time 18 with their gaps: 105.5,
    // centred in the 125-point card, the time line its last.
    const CGRect block = cell->leftInfoBgView->frame();
    EXPECT_EQ(block.size.height, 105.5);
    // The space left over is split evenly: (125 - 105.5) / 2 = 9.75 points above the block and as
    // much below.
    EXPECT_DOUBLE_EQ(block.origin.y, (125 - 105.5) / 2);
    EXPECT_EQ(CGRectGetMaxY(cell->timeLabel->frame()), block.size.height);
    // The title's 24 points and a gap of 2.5 put the address at 26.5.
    EXPECT_EQ(cell->addressLabel->frame().origin.y, 26.5);
    EXPECT_EQ(cell->addressLabel->frame().size.height, 31);

    // A one-line address starts at the top of its two-line space.
    ASSERT_EQ(cell->addressLabel->text(), "上海市黄浦区中山东一路1号");
    // Drawn at scale 2, so the label's 31 points become 62 pixel rows, the bound of the search
    // below.
    const auto picture = KVRenderViewToContext(cell->addressLabel, 2);
    ASSERT_TRUE(picture);
    // Stays at -1 until a drawn row is found. The outer loop tests it too, because the break
    // leaves only the inner loop.
    int firstInk = -1;
    for (int y = 0; y < 62 && firstInk < 0; ++y) {
        for (int x = 0; x < static_cast<int>(cell->addressLabel->frame().size.width * 2); ++x) {
            // The threshold on alpha passes over faint smoothing at the edges of the glyphs, so
            // the row found belongs to the text itself.
            if (picture->pixelAt(x, y).a > 60) {
                firstInk = y;
                break;
            }
        }
    }
    ASSERT_GE(firstInk, 0) << "the address is drawn";
    // Six pixels are three points. A single line centred in the 31-point label would start further
    // down and fail here.
    EXPECT_LT(firstInk, 6) << "first drawn row (pixels at scale 2) " << firstInk;
}

TEST_F(NearbyShopTest, TheBackgroundIsTheWarmGradientFromTopToBottom) {
    auto screen = open();
    ASSERT_TRUE(screen);
    const auto background = screen->view()->backgroundColor();
    ASSERT_TRUE(background);
    ASSERT_TRUE(background->patternImage()) << "a pattern colour of the gradient's picture";
    // The picture runs from "FFF4DE" at the top to "FCE3CC" at the bottom of the view.
    const auto& picture = background->patternImage();
    // Samples the first and last rows of the middle column. The tolerance of two or three levels
    // allows for rounding and for the end rows lying slightly inside the gradient.
    const KVRGBA top = picture->pixelAt(picture->width() / 2, 0);
    const KVRGBA bottom = picture->pixelAt(picture->width() / 2, picture->height() - 1);
    EXPECT_NEAR(top.r, 0xFF, 2);
    EXPECT_NEAR(top.g, 0xF4, 2);
    EXPECT_NEAR(top.b, 0xDE, 2);
    EXPECT_NEAR(bottom.r, 0xFC, 2);
    EXPECT_NEAR(bottom.g, 0xE3, 3);
    EXPECT_NEAR(bottom.b, 0xCC, 3);
    // A pattern colour repeats its picture, so the picture has to be as high as the view; a
    // shorter one would start the gradient again further down.
    EXPECT_NEAR(background->CGColor().patternSize.height, screen->view()->bounds().size.height, 0.5);
}

TEST_F(NearbyShopTest, WithoutPermissionAChosenCityIsListedWithoutDistancesOrNearestTag) {
    KVLocationSimulator::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return driver.findByText("定位服务尚未开启") != nullptr; }));
    EXPECT_EQ(screen->addressView()->text(), "选择省市");
    // Calls the screen's selection method directly, without opening the picker. With no position
    // known, the items must not claim a located member.
    screen->didSelectProvinceCity("浙江省", "杭州市");
    driver.settle();
    ASSERT_EQ(screen->viewModel.itemViewModels.size(), 2u);
    for (const auto& item : screen->viewModel.itemViewModels) {
        EXPECT_FALSE(item->isLocationSuccess());
    }
    auto cell = std::dynamic_pointer_cast<QVNearbyShopCell>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
    ASSERT_TRUE(cell);
    // With no position there is nothing to measure from, so the distance and the nearest tag are
    // both hidden although the list itself is shown.
    EXPECT_TRUE(cell->distanceLabel->isHidden());
    EXPECT_TRUE(cell->nearestTagImageView->isHidden());
    EXPECT_FALSE(screen->tableView()->isHidden());

    // A tap opens the store's page on the H5 host.
    screen->tableViewDidSelectRowAtIndexPath(screen->tableView().get(), NSIndexPath::indexPathForRow(1, 0));
    driver.settle();
    auto page = topScreen<ShopTestWebPage>();
    ASSERT_TRUE(page);
    // Row 1 of the table corresponds to item 1 of the view model, so that item's id is expected
    // between the path and the fixed suffix.
    EXPECT_EQ(page->query["url"], QVNetConfig::sharedInstance()->getH5Host() + "/qv/shopDetail?id=" +
                                      screen->viewModel.itemViewModels[1]->model->shopId + "&appConfig=1_1_2");
}

TEST_F(NearbyShopTest, AProvinceWithoutStoresShowsTheEmptyView) {
    CLPlacemark place;
    place.country = "中国";
    place.administrativeArea = "西藏自治区";
    place.locality = "拉萨市";
    // Position and place name are separate inputs of the simulator, so both are set to the same
    // region before the screen opens.
    KVLocationSimulator::setFix(CLLocationCoordinate2D{29.65, 91.14});
    KVLocationSimulator::setPlacemark(place);
    auto screen = open();
    ASSERT_TRUE(runUntil([&] { return driver.findByText("抱歉，您所在省市暂无可售门店~") != nullptr; }));
    EXPECT_TRUE(screen->viewModel.itemViewModels.empty());
    EXPECT_TRUE(screen->tableView()->isHidden());
    // Although the member was located, the bar falls back to its prompt, because the located
    // province has no store to list.
    EXPECT_EQ(screen->addressView()->text(), "选择省市");
}

}  // namespace
