// QVSystemAuth against the platform stand-ins: each platform state maps to
// the app's status, blocks arrive once on the thread the app expects, and a
// request asks the system only for a permission never asked, otherwise
// opens the right settings page.
#include "SystemAuthTestSupport.h"

#include <cstdlib>
#include <thread>

#include "Foundation/KVPermissionSetting.h"

// The fixture launches the application with the delegate's class name as a string, so the class
// has to be registered under that name. The registration stands in a source file because the
// header that declares the class is shared by several.
OBJC_REGISTER(systemauthtest::SystemAuthTestAppDelegate);

namespace systemauthtest {
namespace {

// A device state, the permission asked about and the status it must report.
struct StatusCase {
    // Streamed into the failure messages, since all cases of a table run inside one test and would
    // otherwise look alike.
    const char* record;
    // Runs right after resetDevice(). An empty lambda keeps the state the reset left, which is how
    // the never asked cases are made.
    std::function<void()> steer;
    // A plain number rather than the enum type, so that a table can also hold kinds the app does
    // not define, such as 0 and 7.
    unsigned long type;
    unsigned long expected;
};

// Several platform states fold into one app status. Restricted and denied both become refused, as
// do location services that are off, and limited photos count as granted just like authorised
// ones. A kind outside the known ones must still call the block, with the unknown status.
TEST_F(SystemAuthTest, EveryPlatformStateMapsToTheAppStatus) {
    const StatusCase cases[] = {
        {"camera never asked", [] {}, QVSystemAuthTypeCamera, QVSystemAuthStatusNotDetermined},
        {"camera restricted", [] { AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Restricted); },
         QVSystemAuthTypeCamera, QVSystemAuthStatusRefused},
        {"camera denied", [] { AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Denied); },
         QVSystemAuthTypeCamera, QVSystemAuthStatusRefused},
        {"camera authorised", [] { AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized); },
         QVSystemAuthTypeCamera, QVSystemAuthStatusGranted},
        {"photos never asked", [] {}, QVSystemAuthTypePhoto, QVSystemAuthStatusNotDetermined},
        {"photos restricted", [] { PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Restricted); },
         QVSystemAuthTypePhoto, QVSystemAuthStatusRefused},
        {"photos denied", [] { PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied); },
         QVSystemAuthTypePhoto, QVSystemAuthStatusRefused},
        {"photos authorised", [] { PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Authorized); },
         QVSystemAuthTypePhoto, QVSystemAuthStatusGranted},
        {"photos limited", [] { PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Limited); },
         QVSystemAuthTypePhoto, QVSystemAuthStatusGranted},
        {"location never asked", [] { KVLocationSimulator::configure("ask"); }, QVSystemAuthTypeLocation,
         QVSystemAuthStatusNotDetermined},
        {"location denied", [] { KVLocationSimulator::configure("denied"); }, QVSystemAuthTypeLocation,
         QVSystemAuthStatusRefused},
        {"location restricted", [] { KVLocationSimulator::configure("restricted"); }, QVSystemAuthTypeLocation,
         QVSystemAuthStatusRefused},
        {"location services off", [] { KVLocationSimulator::configure("off"); }, QVSystemAuthTypeLocation,
         QVSystemAuthStatusRefused},
        {"location when in use", [] { KVLocationSimulator::configure("31.2304,121.4737"); }, QVSystemAuthTypeLocation,
         QVSystemAuthStatusGranted},
        {"other permissions", [] {}, QVSystemAuthTypeOther, QVSystemAuthStatusRefused},
        {"unknown kind 7", [] {}, 7, QVSystemAuthStatusUnknown},
        {"unknown kind 0", [] {}, 0, QVSystemAuthStatusUnknown},
    };
    for (const auto& c : cases) {
        // Clears what the case before steered, so the order of the table does not matter.
        resetDevice();
        c.steer();
        // These are read at once: the block has run before the call returns.
        int calls = 0;
        // Starts at a value that the table does not expect, so a block that never ran fails the
        // status check as well as the count.
        unsigned long status = 99;
        QVSystemAuth::instance()->getStatusForType(c.type, [&](QVSystemAuthStatus s) {
            ++calls;
            status = s;
        });
        // The loop has not run since the call, so a count of 1 proves that the block was called
        // before getStatusForType() returned.
        EXPECT_EQ(calls, 1) << c.record;
        EXPECT_EQ(status, c.expected) << c.record;
        QVSystemAuth::instance()->getStatusForType(c.type, nullptr);  // no block is fine too
    }
}

// These two kinds get their answer from a platform call that completes later. The count is
// therefore checked three times: 0 right after the call, above 0 once the loop has run, and
// exactly 1 when the loop is idle.
TEST_F(SystemAuthTest, NotificationAndCellularStatusesArriveOnceLaterOnTheMainThread) {
    const StatusCase cases[] = {
        {"notifications never asked", [] {}, QVSystemAuthTypeNotification, QVSystemAuthStatusNotDetermined},
        {"notifications denied", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Denied); },
         QVSystemAuthTypeNotification, QVSystemAuthStatusRefused},
        {"notifications authorised", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Authorized); },
         QVSystemAuthTypeNotification, QVSystemAuthStatusGranted},
        {"notifications provisional", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Provisional); },
         QVSystemAuthTypeNotification, QVSystemAuthStatusGranted},
        {"notifications ephemeral", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Ephemeral); },
         QVSystemAuthTypeNotification, QVSystemAuthStatusGranted},
        {"cellular data not yet known", [] {}, QVSystemAuthTypeCellularData, QVSystemAuthStatusNotDetermined},
        {"cellular data restricted", [] { CTCellularData::kvSetRestrictedState(kCTCellularDataRestricted); },
         QVSystemAuthTypeCellularData, QVSystemAuthStatusRefused},
        {"cellular data allowed", [] { CTCellularData::kvSetRestrictedState(kCTCellularDataNotRestricted); },
         QVSystemAuthTypeCellularData, QVSystemAuthStatusGranted},
    };
    // The test body runs on the main thread, so its id is what the block compares with when it is
    // called.
    const auto mainThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        resetDevice();
        c.steer();
        int calls = 0;
        unsigned long status = 99;
        bool onMain = false;
        QVSystemAuth::instance()->getStatusForType(c.type, [&](QVSystemAuthStatus s) {
            ++calls;
            status = s;
            onMain = std::this_thread::get_id() == mainThread;
        });
        // Checked before the loop runs. A status handed over inside the call would reach callers
        // earlier than they expect for these kinds.
        EXPECT_EQ(calls, 0) << c.record << ": answered before the platform did";
        ASSERT_TRUE(runUntil([&] { return calls > 0; })) << c.record;
        // Lets work that is still queued finish, so that a second call of the block would be
        // counted below.
        driver.runUntilIdle();
        EXPECT_EQ(calls, 1) << c.record;
        EXPECT_EQ(status, c.expected) << c.record;
        EXPECT_TRUE(onMain) << c.record;
    }
    // The cellular query lets its object go once it has its answer.
    EXPECT_FALSE(QVSystemAuth::instance()->cellularData());
}

// A new cellular query drops the object of the one before it, and with it the pending block. The
// first caller is never answered, so code that needs both answers has to wait for one before it
// asks again.
TEST_F(SystemAuthTest, ASecondCellularQueryReplacesTheFirst) {
    CTCellularData::kvSetRestrictedState(kCTCellularDataNotRestricted);
    int first = 0, second = 0;
    QVSystemAuth::instance()->getStatusForType(QVSystemAuthTypeCellularData, [&](QVSystemAuthStatus) { ++first; });
    // Held weakly, so the test does not keep the object alive. Once the second query has replaced
    // it, expired() shows that no owner is left.
    auto firstData = std::weak_ptr<CTCellularData>(QVSystemAuth::instance()->cellularData());
    QVSystemAuth::instance()->getStatusForType(QVSystemAuthTypeCellularData, [&](QVSystemAuthStatus) { ++second; });
    EXPECT_TRUE(firstData.expired());
    ASSERT_TRUE(runUntil([&] { return second > 0; }));
    // The second answer has arrived by now. Draining the loop gives a late answer to the first
    // query its chance to show up in the count.
    driver.runUntilIdle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // A change after the answer reaches no one: the observer is gone.
    CTCellularData::kvSetRestrictedState(kCTCellularDataRestricted);
    // A notice of the change would come from a queued block or a timer: none is left.
    driver.settle();
    EXPECT_EQ(second, 1);
    // Counts the cellular objects still alive, so one that leaked from either query would show
    // here even if it stayed silent.
    EXPECT_EQ(CTCellularData::kvLiveCount(), 0);
}

TEST_F(SystemAuthTest, NoNotificationCentreMeansRefusedAndARequestWithoutPrompt) {
    // Takes the notification centre away altogether, which is a different state from a centre that
    // reports denied.
    KVPushSimulator::setCenterAvailable(false);
    EXPECT_FALSE(QVSystemAuth::instance()->currentNotificationCenterWithTryCatch());
    int calls = 0;
    unsigned long status = 99;
    QVSystemAuth::instance()->getStatusForType(QVSystemAuthTypeNotification, [&](QVSystemAuthStatus s) {
        ++calls;
        status = s;
    });
    // Without a centre there is nothing to wait for, so this answer comes inside the call, unlike
    // the other notification statuses.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, QVSystemAuthStatusRefused);
    // Refused: the settings' notification page, and the block at once.
    int requested = 0;
    // The request looks at the status first, and refused leads to the settings instead of a
    // prompt. The block runs within the call here, so no loop is needed before the count is
    // checked.
    QVSystemAuth::instance()->requestForType(QVSystemAuthTypeNotification, [&] { ++requested; });
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(KVPushSimulator::authorizationRequests(), 0u);
}

// A permission never asked is asked of the member; the answer decides the
// next status, and no settings page opens.
TEST_F(SystemAuthTest, ANeverAskedPermissionIsAskedAndTheAnswerIsTheNextStatus) {
    struct Case {
        const char* record;
        unsigned long type;
        // Handed to prepare. The photo and location entries ignore it and set their answer
        // themselves, so there the flag merely describes the case.
        bool allow;
        // Fixes what the member will answer, and must run before the request is made. It leaves
        // the permission itself never asked, or else the request would open the settings.
        std::function<void(bool)> prepare;
        // Reads the request counter of the platform class behind this permission. It is a function
        // because the value is needed after the request, not when the table is built.
        std::function<int()> prompts;
        unsigned long after;
    } cases[] = {
        {"camera allowed", QVSystemAuthTypeCamera, true, [](bool a) { AVCaptureDevice::kvSetAccessAnswer(a); },
         [] { return AVCaptureDevice::kvAccessRequestCount(); }, QVSystemAuthStatusGranted},
        {"camera refused", QVSystemAuthTypeCamera, false, [](bool a) { AVCaptureDevice::kvSetAccessAnswer(a); },
         [] { return AVCaptureDevice::kvAccessRequestCount(); }, QVSystemAuthStatusRefused},
        {"photos limited", QVSystemAuthTypePhoto, true,
         [](bool) { PHPhotoLibrary::kvSetAuthorizationAnswer(PHAuthorizationStatus::Limited); },
         [] { return PHPhotoLibrary::kvAuthorizationRequestCount(); }, QVSystemAuthStatusGranted},
        {"photos refused", QVSystemAuthTypePhoto, false,
         [](bool) { PHPhotoLibrary::kvSetAuthorizationAnswer(PHAuthorizationStatus::Denied); },
         [] { return PHPhotoLibrary::kvAuthorizationRequestCount(); }, QVSystemAuthStatusRefused},
        {"notifications allowed", QVSystemAuthTypeNotification, true,
         [](bool a) { KVPushSimulator::setUserAllowsNotifications(a); },
         [] { return static_cast<int>(KVPushSimulator::authorizationRequests()); }, QVSystemAuthStatusGranted},
        {"notifications refused", QVSystemAuthTypeNotification, false,
         [](bool a) { KVPushSimulator::setUserAllowsNotifications(a); },
         [] { return static_cast<int>(KVPushSimulator::authorizationRequests()); }, QVSystemAuthStatusRefused},
        {"location allowed", QVSystemAuthTypeLocation, true,
         [](bool) { KVLocationSimulator::configure("ask"); },
         [] { return KVLocationSimulator::authorizationRequests(); }, QVSystemAuthStatusGranted},
    };
    const auto mainThread = std::this_thread::get_id();
    for (const auto& c : cases) {
        // Also brings the request counters back to zero. The camera is asked in two cases, and
        // each of them expects a count of exactly 1.
        resetDevice();
        UIApplication::kvClearOpenedURLs();
        c.prepare(c.allow);
        int calls = 0;
        bool onMain = false;
        QVSystemAuth::instance()->requestForType(c.type, [&] {
            ++calls;
            onMain = std::this_thread::get_id() == mainThread;
        });
        ASSERT_TRUE(runUntil([&] { return calls > 0; })) << c.record;
        driver.runUntilIdle();
        // The block reports that the request is finished and carries no result, so the outcome has
        // to be read separately through statusOf().
        EXPECT_EQ(calls, 1) << c.record;
        EXPECT_EQ(c.prompts(), 1) << c.record;
        // The thread is checked for the camera and the photos. For notifications and location this
        // test makes no statement about it.
        if (c.type == QVSystemAuthTypeCamera || c.type == QVSystemAuthTypePhoto) EXPECT_TRUE(onMain) << c.record;
        EXPECT_TRUE(opened().empty()) << c.record << ": opened " << (opened().empty() ? "" : opened().front());
        // Asks anew instead of relying on the request, and waits if need be, because the
        // notification status comes later than the call.
        EXPECT_EQ(statusOf(c.type), c.after) << c.record;
    }
}

// Anything but "never asked" goes to the settings, where the member can
// change it either way; notifications have a page of their own from 15.4 on.
TEST_F(SystemAuthTest, AnAnsweredPermissionOpensTheSettingsPage) {
    struct Case {
        const char* record;
        std::function<void()> steer;
        unsigned long type;
        // The system version the device profile reports during the case. 15.3 and 15.4 stand on
        // either side of the change: 15.3 leads to the general page, 15.4 and 16.1 to the
        // notification page.
        const char* system;
        std::string page;
    } cases[] = {
        {"camera granted", [] { AVCaptureDevice::kvSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatus::Authorized); },
         QVSystemAuthTypeCamera, "15.4", UIApplicationOpenSettingsURLString},
        {"photos denied", [] { PHPhotoLibrary::kvSetAuthorizationStatus(PHAuthorizationStatus::Denied); },
         QVSystemAuthTypePhoto, "15.4", UIApplicationOpenSettingsURLString},
        {"location off", [] { KVLocationSimulator::configure("off"); }, QVSystemAuthTypeLocation, "15.4",
         UIApplicationOpenSettingsURLString},
        {"notifications denied on 15.4", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Denied); },
         QVSystemAuthTypeNotification, "15.4", UIApplicationOpenNotificationSettingsURLString},
        {"notifications granted on 16.1", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Authorized); },
         QVSystemAuthTypeNotification, "16.1", UIApplicationOpenNotificationSettingsURLString},
        {"notifications denied on 15.3", [] { KVPushSimulator::setAuthorizationStatus(UNAuthorizationStatus::Denied); },
         QVSystemAuthTypeNotification, "15.3", UIApplicationOpenSettingsURLString},
        {"cellular data never known", [] {}, QVSystemAuthTypeCellularData, "15.4", UIApplicationOpenSettingsURLString},
        {"other permissions", [] {}, QVSystemAuthTypeOther, "15.4", UIApplicationOpenSettingsURLString},
        {"unknown kind 7", [] {}, 7, "15.4", UIApplicationOpenSettingsURLString},
    };
    // Cellular data is the special entry in the table. Its status is not determined, yet the
    // request opens the settings like an answered permission does, because there is no prompt for
    // it.
    for (const auto& c : cases) {
        resetDevice();
        UIApplication::kvClearOpenedURLs();
        // Works on a copy of the current profile and changes the version alone, so the rest of the
        // simulated device stays as it was.
        auto profile = KVDeviceProfile::current();
        profile.systemVersion = c.system;
        // Has to be in force before requestForType() runs, since the choice of the page depends on
        // the version.
        KVDeviceProfile::setCurrent(profile);
        c.steer();
        int calls = 0;
        QVSystemAuth::instance()->requestForType(c.type, [&] { ++calls; });
        ASSERT_TRUE(runUntil([&] { return calls > 0; })) << c.record;
        driver.runUntilIdle();
        EXPECT_EQ(calls, 1) << c.record;
        // Compares the whole list, so a second opening or an additional page fails as well as a
        // wrong one.
        EXPECT_EQ(opened(), std::vector<std::string>{c.page}) << c.record;
        // The three counters cannot be negative, so a sum of 0 means that neither camera, photos
        // nor notifications prompted.
        EXPECT_EQ(AVCaptureDevice::kvAccessRequestCount() + PHPhotoLibrary::kvAuthorizationRequestCount() +
                      static_cast<int>(KVPushSimulator::authorizationRequests()),
                  0)
            << c.record << ": asked the member";
        // Puts the default version back before the next case copies the current profile.
        KVDeviceProfile::resetCurrent();
    }
}

// A run can start from any device: KV_PERMISSIONS sets what each stand-in
// starts from (and what a reset goes back to).
TEST_F(SystemAuthTest, TheEnvironmentSetsWhereEachPermissionStarts) {
    ::setenv("KV_PERMISSIONS", " camera=denied, photos=LIMITED,notifications=provisional ,cellular=restricted,bogus", 1);
    // The reset is what takes the variable over, so it has to come after setenv. Setting the
    // variable alone would leave the steered states as they were.
    resetDevice();
    // Names and values are trimmed and lower-cased: photos=LIMITED reads back as limited, and the
    // blanks around camera and provisional do no harm.
    EXPECT_EQ(KVPermissionSetting("photos"), "limited");
    // A permission that is not listed gives no value at all, which differs from an empty one. The
    // entry bogus has no equals sign and does not disturb the entries before it.
    EXPECT_EQ(KVPermissionSetting("location"), std::nullopt);
    EXPECT_EQ(statusOf(QVSystemAuthTypeCamera), QVSystemAuthStatusRefused);
    EXPECT_EQ(statusOf(QVSystemAuthTypePhoto), QVSystemAuthStatusGranted);
    EXPECT_EQ(statusOf(QVSystemAuthTypeNotification), QVSystemAuthStatusGranted);
    EXPECT_EQ(statusOf(QVSystemAuthTypeCellularData), QVSystemAuthStatusRefused);
    ::unsetenv("KV_PERMISSIONS");
    // The environment belongs to the whole process, so the variable is removed and the device
    // reset again. Otherwise the tests that follow would start from denied instead of never asked.
    resetDevice();
    EXPECT_EQ(statusOf(QVSystemAuthTypeCamera), QVSystemAuthStatusNotDetermined);
    EXPECT_EQ(statusOf(QVSystemAuthTypeCellularData), QVSystemAuthStatusNotDetermined);
}

}  // namespace
}  // namespace systemauthtest
