// The order screens show the pictures of the "QVOrder" bundle the app ships:
// the list's empty and offline states, the detail's icons and the pickup
// code's mascot and title band, each at the size the screens lay it out at.
#include "OrderTestSupport.h"

#include <set>

#include "LocalServer/KVBrandOrderBook.h"
#include "LocalServer/KVServerFault.h"
#include "QVOrder/Detail/QVOrderDetailViewController.h"
#include "QVOrder/List/QVOrderListViewController.h"
#include "QVOrder/QRCode/QVQRCodeView.h"
#include "QVOrder/QRCode/QVQRCodeViewController.h"

using namespace ordertest;

namespace {

// Returns only the last part of the path, so the checks do not depend on where the bundle lies. A
// missing picture gives "none", which fails a comparison with a readable message instead of
// dereferencing null.
std::string fileOf(const std::shared_ptr<UIImage>& image) {
    return image ? std::filesystem::path(image->path()).filename().string() : "none";
}

// The files of the pictures that image views and buttons on screen show.
std::set<std::string> picturesOnScreen(const KVTestDriver& driver) {
    std::set<std::string> files;
    // The search serves as a walk over the views. The predicate collects the files as a side
    // effect and returns false, so no view counts as a match.
    driver.findAll([&](const UIView& view) {
        std::shared_ptr<UIImage> image;
        if (const auto* imageView = dynamic_cast<const UIImageView*>(&view)) image = imageView->image();
        // Only the picture for the normal state is looked at, so one set for another state alone
        // would not be found.
        if (const auto* button = dynamic_cast<const UIButton*>(&view)) image = button->imageForState(UIControlStateNormal);
        // Pictures without a path have no file name to compare and are left out.
        if (image && !image->path().empty()) files.insert(fileOf(image));
        return false;
    });
    return files;
}

class BundlePictureTest : public OrderTest {};

TEST_F(BundlePictureTest, EmptyAndOfflineListShowTheirPictures) {
    auto list = open<QVOrderListViewController>("zuderezado://orderlist");
    ASSERT_TRUE(list);
    // Both states use this one view, so the second wait has to look for the changed text and not
    // for the view becoming visible.
    const auto& empty = list->selfView()->qvEmptyV();
    ASSERT_TRUE(waitFor([&] { return !empty->isHidden(); }));
    auto still = empty->qvErrorIV()->image();
    EXPECT_EQ(fileOf(still), "qv_order_empty_icon@3x.png");
    ASSERT_TRUE(still);
    EXPECT_EQ(still->size(), CGSizeMake(115, 115));

    KVServerFault hangUp;
    // The connection closes without any HTTP answer, which the list treats as being offline.
    hangUp.closeConnection = true;
    server().setFault(KVServerHost::API, "GET", "/xhr/front/trade/order/list/get", hangUp);
    list->refreshStaticData();
    ASSERT_TRUE(waitFor([&] { return empty->qvTipsL()->text() == "请您返回重试"; }));
    auto offline = empty->qvErrorIV()->image();
    ASSERT_TRUE(offline);
    // Compares the image objects, so it proves that the picture was replaced.
    EXPECT_NE(offline, still);
    EXPECT_GE(offline->images().size(), 2u) << "the no-network picture is animated";
    EXPECT_GT(offline->duration(), 0);
    EXPECT_EQ(offline->size(), CGSizeMake(115, 115));
}

TEST_F(BundlePictureTest, DetailIconsAndThePickupCodesMascot) {
    const std::string id = seedPaidOrder({{"reservationInfo", {{"name", "李四"}, {"idCard", "110101199003071234"}}}});
    ASSERT_TRUE(openDetailFromList(id, 4));
    driver.settle();
    // A set holds each name once, so a count of 1 below means shown at least once, on however many
    // views.
    const auto shown = picturesOnScreen(driver);
    for (const char* file : {"qv_order_idcard_icon@3x.png", "qv_order_time_icon@3x.png", "qv_order_phone_icon@3x.png",
                             "qv_order_address_icon@3x.png", "qv_order_map@3x.png", "qv_order_number@3x.png"})
        EXPECT_EQ(shown.count(file), 1u) << file;

    ASSERT_TRUE(driver.tapText("查看提货码"));
    ASSERT_TRUE(waitFor([&] { return top<QVQRCodeViewController>() != nullptr; }));
    auto qr = top<QVQRCodeViewController>();
    auto mascot = qr->selfView()->qvXiaoXunIV()->image();
    ASSERT_TRUE(mascot) << "the mascot is decoded from the bundle's GIF";
    // More than one frame shows that the GIF was decoded as an animation and not as a single
    // still.
    EXPECT_GE(mascot->images().size(), 2u);
    EXPECT_EQ(mascot->size(), CGSizeMake(103, 65));
    auto band = qr->selfView()->qvTitleBGIV()->image();
    EXPECT_EQ(fileOf(band), "qv_order_qrcode_bg@3x.png");
}

}  // namespace
