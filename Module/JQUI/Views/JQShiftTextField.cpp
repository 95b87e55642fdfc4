#include "JQUI/Views/JQShiftTextField.h"

OBJC_REGISTER(JQShiftTextField);

namespace {

// The platform's editing rect is its text rect; it is taken from the base
// class directly so that the shifted rects do not feed on each other.
CGRect shifted(CGRect rect) {
    rect.origin.x += 10;
    rect.size.width -= 10;
    return rect;
}

}  // namespace

CGRect JQShiftTextField::textRectForBounds(CGRect bounds) const {
    return shifted(UITextField::textRectForBounds(bounds));
}

CGRect JQShiftTextField::editingRectForBounds(CGRect bounds) const {
    return shifted(UITextField::textRectForBounds(bounds));
}
