#include "JQUI/Capture/JQCaptureSupport.h"

#include "Foundation/NSString.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"

std::string JQCaptureErrorDescription(const NSErrorPtr& error) {
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld \"%s\"", error->domain.c_str(), error->code,
                          error->localizedDescription().c_str());
}

std::shared_ptr<UIImage> JQCaptureImage(const std::string& name) { return UIImage_jq_imageNamed(name, "JQUI"); }
