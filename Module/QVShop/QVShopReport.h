// Internal to QVShop: the crash-kit reports of the shop screens, in the form
// the app's other screens use ("requestPath is: %@; error is: %@", code 200
// for a message), also written to the log at info level.
#pragma once

#include <string>

#include "Foundation/NSError.h"

namespace qvshop {

void reportMessage(const std::string& message);
void reportMessageWithPath(const std::string& message, const std::string& requestPath);
void reportErrorWithPath(const NSErrorPtr& error, const std::string& requestPath);
// What a server answer was, without its content: the member's data and
// whole answers stay out of logs and reports.
std::string shapeOf(const std::any& data);

}  // namespace qvshop
