#include "JQUI/Views/JQExtraPaddingLabel.h"

OBJC_REGISTER(JQExtraPaddingLabel);

CGSize JQExtraPaddingLabel::intrinsicContentSize() const {
    // The label's intrinsic size is its fitting size, which already carries
    // the padding (sizeThatFits below).
    return UILabel::intrinsicContentSize();
}

CGSize JQExtraPaddingLabel::sizeThatFits(CGSize size) const {
    CGSize fitted = UILabel::sizeThatFits(size);
    fitted.width += extraPaddingWidth_;
    return fitted;
}
