// One navigation of a web view: the token its navigation delegate's
// callbacks carry, from the start of the load to its finish or failure.
#pragma once

#include "Runtime/NSObject.h"

class WKNavigation : public NSObject {
    OBJC_CLASS(WKNavigation, NSObject)
public:
    WKNavigation() = default;
};
