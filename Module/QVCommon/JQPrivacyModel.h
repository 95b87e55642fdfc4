#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Runtime/Runtime.h"

// One segment of the agreement text, as the server's rich-text segments
// carry it: type 3 is body text, type 1 a link; a hex colour overrides the
// type's colour.
struct JQPrivacyTextSegment {
    std::string value;
    long type = 3;
    std::optional<std::string> color;
    std::optional<std::string> schemeUrl;
};

// An agreement to show.
class JQPrivacyModel : public NSObject {
    OBJC_CLASS(JQPrivacyModel, NSObject)
public:
    // The agreement as rich-text segments; a segment with a schemeUrl is a link.
    std::vector<JQPrivacyTextSegment> textVO;
    // Stored when the member agrees.
    long version = 0;
};
