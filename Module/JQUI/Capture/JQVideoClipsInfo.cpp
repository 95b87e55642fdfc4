/*
 * Describes a clip by its class name and file URL.
 */
#include "JQUI/Capture/JQVideoClipsInfo.h"

OBJC_REGISTER(JQVideoClipsInfo);

std::string JQVideoClipsInfo::description() const {
    return className() + ": " + (fileURL_ ? fileURL_->description() : std::string("(null)"));
}
