/*
 * Small helpers that format errors for logging, load pictures by name and divide a screen's height
 * for the capture screens.
 */
#include "JQUI/Capture/JQCaptureSupport.h"

#include "Foundation/NSString.h"
#include "JQDeviceKit/JQDeviceKit.h"
#include "JQFoundation/JQLayout.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

std::string JQCaptureErrorDescription(const NSErrorPtr& error) {
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld \"%s\"", error->domain.c_str(), error->code,
                          error->localizedDescription().c_str());
}

std::shared_ptr<UIImage> JQCaptureImage(const std::string& name) { return UIImage_jq_imageNamed(name, "JQUI"); }

JQCaptureScreenMeasures JQCaptureScreenMeasuresForHeight(CGFloat height) {
    JQCaptureScreenMeasures m;
    const CGFloat statusBar = JQStatusBarHeight();
    m.top = statusBar > 20 ? statusBar : 0;
    auto kit = JQDeviceKit::sharedManager();
    m.fourInch = kit && kit->is_iphone5();
    m.ops = m.fourInch ? 96 : 123;
    // A height of 844 with a 47-point status bar and a 34-point bottom area leaves 844 - 44 - 123
    // - 34 - 47 = 596. Nothing stops a small height from going negative.
    m.available = height - 44 - m.ops - JQSafeAreaBottomHeight() - m.top;
    return m;
}
