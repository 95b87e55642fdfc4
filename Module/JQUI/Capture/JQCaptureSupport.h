// What the capture classes share: the error text of their log lines and
// their pictures from the resource bundle "JQUI".
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSError.h"
#include "UIKit/UIImage.h"

// An error as the log lines show it: "Error Domain=<domain> Code=<code>
// \"<description>\"", or "(null)".
std::string JQCaptureErrorDescription(const NSErrorPtr& error);
// +[UIImage jq_imageNamed:inBundle:] with the bundle "JQUI".
std::shared_ptr<UIImage> JQCaptureImage(const std::string& name);
