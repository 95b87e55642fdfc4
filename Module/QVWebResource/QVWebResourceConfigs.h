// The five offline resource files the app registers, in registration order.
#pragma once

#include <string>

#include "QVWebResource/QVWebResourceConfigProtocol.h"

// Posted (object nil, no user info) on the download queue after a new shop
// list has been installed.
inline const std::string KQVWebResourceShopsConfigUpdateNotifation = "KQVWebResourceShopsConfigUpdateNotifation";

// The request-key image.
class QVWebResourceInfoConfig : public QVWebResourceConfigProtocol {
public:
    static QVWebResourceConfigClass configClass();
    std::string resourceKey() const override { return "qvinfo"; }
    std::string resourceFileName() const override { return "qvinfo.bmp"; }
    long resourceVersion() const override { return 0; }
};

// The shop list; its readers learn of a new copy through the notification.
class QVWebResourceShopsConfig : public QVWebResourceConfigProtocol {
public:
    static QVWebResourceConfigClass configClass();
    std::string resourceKey() const override { return "qvshops"; }
    std::string resourceFileName() const override { return "qvshops.json"; }
    long resourceVersion() const override { return 0; }
    bool respondsToResourceUpdated() const override { return true; }
    void resourceUpdated() const override;
};

// The region tree.
class QVWebResourceAddressConfig : public QVWebResourceConfigProtocol {
public:
    static QVWebResourceConfigClass configClass();
    std::string resourceKey() const override { return "addressConfig"; }
    std::string resourceFileName() const override { return "address.json"; }
    long resourceVersion() const override { return 0; }
};

// The tracking configuration.
class QVWebResourceQVTrackingConfig : public QVWebResourceConfigProtocol {
public:
    static QVWebResourceConfigClass configClass();
    std::string resourceKey() const override { return "qvtracking"; }
    std::string resourceFileName() const override { return "qvtracking.json"; }
    long resourceVersion() const override { return 0; }
};

// The app configuration.
class QVWebResourceAppConfig : public QVWebResourceConfigProtocol {
public:
    static QVWebResourceConfigClass configClass();
    std::string resourceKey() const override { return "qvappconfig"; }
    std::string resourceFileName() const override { return "qvappconfig.json"; }
    long resourceVersion() const override { return 0; }
};
