/*
 * Takes the platform's clear button rectangle and shifts only its x, keeping the size.
 */
#include "JQUI/Views/JQTextField.h"

#include "JQFoundation/JQLayout.h"

OBJC_REGISTER(JQTextField);

CGRect JQTextField::clearButtonRectForBounds(CGRect bounds) const {
    CGRect rect = UITextField::clearButtonRectForBounds(bounds);
    rect.origin.x += JQScaledSize(-3.5);
    return rect;
}
