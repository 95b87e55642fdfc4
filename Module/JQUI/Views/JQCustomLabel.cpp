#include "JQCustomLabel.h"

OBJC_REGISTER(JQCustomLabel);

CGRect JQCustomLabel::kvTextDrawingRect(CGRect rect) const {
    return CGRectMake(rect.origin.x + textInsets_.left, rect.origin.y + textInsets_.top,
                      rect.size.width - textInsets_.left - textInsets_.right,
                      rect.size.height - textInsets_.top - textInsets_.bottom);
}

CGRect JQCustomLabel::textRectForBounds(CGRect bounds, size_t numberOfLines) const {
    return UILabel::textRectForBounds(kvTextDrawingRect(bounds), numberOfLines);
}
