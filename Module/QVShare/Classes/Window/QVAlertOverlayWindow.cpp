/*
 * Registers the overlay window's class and builds the window transparent with a clear background,
 * so showing it displays nothing until its alpha is raised.
 */
#include "QVShare/Classes/Window/QVAlertOverlayWindow.h"

#include "Foundation/NSLog.h"

OBJC_REGISTER(QVAlertOverlayWindow, [](objc::Class*) {});

QVAlertOverlayWindow::QVAlertOverlayWindow(CGRect frame) : UIWindow(frame) {
    setAlpha(0);
    setBackgroundColor(UIColor::clearColor());
}

QVAlertOverlayWindow::~QVAlertOverlayWindow() { NSLog("QVAlertOverlayWindow dealloc"); }

void QVAlertOverlayWindow::makeKeyAndVisible() {
    setWindowLevel(UIWindowLevelAlert);
    UIWindow::makeKeyAndVisible();
}
