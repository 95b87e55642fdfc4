// The reservation detail's share card: a tap opens the share picture in the
// save panel, and saving it leaves a real picture in the photo library and
// a toast on the detail screen.
#include <filesystem>

#include "QVReservation/Detail/QVReservationDetailCells.h"
#include "QVReservation/Detail/QVReservationDetailViewController.h"
#include "ShareTestSupport.h"
#include "UIKit/UIImage.h"
#include "support/MemberSession.h"
#include "support/RoutedWindow.h"

using namespace sharetest;

namespace {

// Opens a reservation detail against a scripted server answer and follows the share card from the
// tap to the message on screen. The detail lives in RoutedWindow's window, opened after
// ShareTest's own app window, and that is the one expected to regain the key.
class ShareCardTest : public ShareTest, public kvtest::RoutedWindow {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        kvtest::resetMemberState(env());
        // The tests check for exactly one saved file or none, so the library has to start empty.
        std::filesystem::remove_all(KVPhotoLibrary::libraryPath());
        openWindow();
        kvtest::logInMember({.userId = "8812", .token = "tok-8812"});
    }
    void TearDown() override {
        closeRoutedWindow();
        QVUserManager::logout();
        ShareTest::TearDown();
    }

    std::shared_ptr<QVReservationDetailViewController> openDetail(const std::string& sharePic) {
        const nlohmann::json detail = {{"reservationId", 9}, {"status", 1}, {"itemName", "限量款"}, {"sharePic", sharePic}};
        // The route has to be in place before the screen is pushed and asks for its data. The
        // handler captures the JSON by copy because it outlives this function.
        server().route(KVServerHost::API, "GET", "/xhr/front/mall/reservation/detail/query",
                       [detail](const KVServerRequest&) { return KVServerResponse::envelope(detail); });
        auto screen = std::make_shared<QVReservationDetailViewController>();
        screen->setReservationId(9);
        pushScreen(screen);
        // EXPECT and not ASSERT, since GoogleTest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(KVTestDriver::runUntil([&] { return screen->detailModel() != nullptr; }, 20));
        driver_.settle();
        return screen;
    }

    // Taps the share card once it is on screen.
    bool tapShareCard() {
        // False when no card is in the view tree, so the caller's assertion fails cleanly instead
        // of reaching through a null pointer. The tap is aimed at the picture inside the cell.
        auto card = driver_.findFirst<QVReservationShareCell>();
        return card && driver_.tap(card->imageView());
    }
};

TEST_F(ShareCardTest, TheCardsPictureIsSavedAsARealPictureFileAndTheScreenSaysSo) {
    const std::string picture =
        KVBrandResource::publishImage(server(), "reservation-share.png", plainPNG(750, 1334), "image/png");
    auto screen = openDetail(picture);
    ASSERT_TRUE(tapShareCard()) << driver_.dumpViewTree();
    // The panel appears only after the picture has been downloaded, so the tap alone is not
    // enough.
    ASSERT_TRUE(KVTestDriver::runUntil([] { return overlay() != nullptr; }, 20)) << "the save panel came up";
    driver_.settle();
    writePicture("share-card-panel.png");

    ASSERT_TRUE(driver_.tapText("保存图片"));
    // The message may show up while the overlay is still fading, which is why the checks on the
    // overlay and the key window wait for the settle further down.
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("图片已保存到本地相册") != nullptr; }, 20))
        << "the detail screen shows the outcome";
    const auto saved = KVPhotoLibrary::assetPaths();
    ASSERT_EQ(saved.size(), 1u);
    auto file = UIImage::imageWithContentsOfFile(saved[0]);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->pixelWidth(), 750);
    EXPECT_EQ(file->pixelHeight(), 1334);
    driver_.settle();
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(window->isKeyWindow()) << "the detail screen's window has the key back";
}

TEST_F(ShareCardTest, APictureThatCannotBeFetchedIsToldOnTheScreen) {
    // Nothing was published under this name, so the detail loads normally and only the picture's
    // download fails.
    auto screen = openDetail(server().baseURL(KVServerHost::CDN) + "/qv-backend/images/gone.png");
    ASSERT_TRUE(tapShareCard());
    ASSERT_TRUE(KVTestDriver::runUntil([&] { return driver_.findByText("图片下载失败，请重试！") != nullptr; }, 20));
    EXPECT_EQ(overlay(), nullptr);
    EXPECT_TRUE(KVPhotoLibrary::assetPaths().empty());
}

}  // namespace
