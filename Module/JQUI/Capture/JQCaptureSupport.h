// What the capture classes share: the error text of their log lines and
// their pictures from the resource bundle "JQUI".
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "Graphics/CGGeometry.h"
#include "UIKit/UIImage.h"

// An error as the log lines show it: "Error Domain=<domain> Code=<code>
// \"<description>\"", or "(null)".
std::string JQCaptureErrorDescription(const NSErrorPtr& error);
// +[UIImage jq_imageNamed:inBundle:] with the bundle "JQUI".
std::shared_ptr<UIImage> JQCaptureImage(const std::string& name);

// The capture screens' measures for a screen `height` points high: the top
// bar's top (below a status bar taller than 20 points, else 0), the
// operations area's height (96 on 4-inch phones, else 123) and the height
// left for the picture between the 44-point bar and that area.
struct JQCaptureScreenMeasures {
    CGFloat top = 0;
    CGFloat ops = 0;
    CGFloat available = 0;
    bool fourInch = false;
};
JQCaptureScreenMeasures JQCaptureScreenMeasuresForHeight(CGFloat height);
