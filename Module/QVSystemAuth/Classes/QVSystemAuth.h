// The app's one door to the phone's permissions: the current state of a
// permission as one of a few app-level values, the system's question for a
// permission never asked, and otherwise the app's page in the system
// settings (the notification page for notifications), where the member can
// grant or take back what was decided.
//
// Status blocks of camera, photo library, location, "other" and unknown
// kinds run before getStatusForType returns; those of cellular data and
// notifications later, on the main queue. Request blocks run on the main
// queue for camera and photo library, on the notification centre's queue
// for notifications, and at once where the settings page is opened.
#pragma once

#include <functional>
#include <memory>

#include "CoreTelephony/CTCellularData.h"
#include "Runtime/Runtime.h"
#include "UIKit/UNUserNotificationCenter.h"

enum QVSystemAuthType : unsigned long {
    QVSystemAuthTypeCamera = 1,
    QVSystemAuthTypePhoto = 2,
    QVSystemAuthTypeCellularData = 3,
    QVSystemAuthTypeNotification = 4,
    QVSystemAuthTypeLocation = 5,
    // No query of its own: always leads to the settings page.
    QVSystemAuthTypeOther = 6,
};

// 2 is not used.
enum QVSystemAuthStatus : unsigned long {
    QVSystemAuthStatusUnknown = 0,  // a kind this class does not know
    // Denied, restricted, switched off, or only changeable in the settings.
    QVSystemAuthStatusRefused = 1,
    QVSystemAuthStatusGranted = 3,
    QVSystemAuthStatusNotDetermined = 4,
};

using QVSystemAuthStatusBlock = std::function<void(QVSystemAuthStatus status)>;
using QVSystemAuthRequestBlock = std::function<void()>;

class QVSystemAuth : public NSObject {
    OBJC_CLASS(QVSystemAuth, NSObject)
public:
    // Made once, thread-safely; never copied.
    static std::shared_ptr<QVSystemAuth> instance();
    QVSystemAuth(const QVSystemAuth&) = delete;
    QVSystemAuth& operator=(const QVSystemAuth&) = delete;

    // Reports the status once (the block may be empty).
    void getStatusForType(unsigned long type, QVSystemAuthStatusBlock callBack);
    // Asks the system when the member was never asked, else opens the
    // settings page; then calls the block once (it may be empty).
    void requestForType(unsigned long type, QVSystemAuthRequestBlock callBack);

    void openSystemSetting();
    // The notification page from system 15.4 on, the app's page before.
    void openSystemNotificationSetting();
    // nullptr (and an error line in the log) when the device gives no centre.
    std::shared_ptr<UNUserNotificationCenter> currentNotificationCenterWithTryCatch();
    // Stops the pending cellular-data query, whose block is then never called.
    void clear();

    // The object of the cellular-data query waiting for its first report.
    std::shared_ptr<CTCellularData> cellularData() const { return cellularData_; }

private:
    // Only instance() makes one.
    struct Key {
        explicit Key() = default;
    };

public:
    explicit QVSystemAuth(Key) {}

private:
    void getCellularDataStatus(QVSystemAuthStatusBlock callBack);
    void getNotificationStatus(QVSystemAuthStatusBlock callBack);
    void requestNotDetermined(unsigned long type, QVSystemAuthRequestBlock callBack);
    void openURLText(const std::string& text);

    std::shared_ptr<CTCellularData> cellularData_;
};
