/*
 * Shifts and shrinks the rectangle handed to the label's own text drawing by the stored insets;
 * the base class still does the drawing.
 */
#include "JQUI/Views/JQCustomLabel.h"

OBJC_REGISTER(JQCustomLabel);

CGRect JQCustomLabel::kvTextDrawingRect(CGRect rect) const {
    return CGRectMake(rect.origin.x + textInsets_.left, rect.origin.y + textInsets_.top,
                      rect.size.width - textInsets_.left - textInsets_.right,
                      rect.size.height - textInsets_.top - textInsets_.bottom);
}

void JQCustomLabel::drawTextInRect(CGRect rect) { UILabel::drawTextInRect(kvTextDrawingRect(rect)); }
