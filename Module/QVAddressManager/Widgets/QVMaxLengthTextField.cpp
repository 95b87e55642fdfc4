/*
 * Counts the field's text on each editing event, cuts what is over the limit and shows a toast on
 * the view it was given.
 */
#include "QVAddressManager/Widgets/QVMaxLengthTextField.h"

#include "Foundation/NSString.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVAddressManager/Widgets/QVTextLength.h"

OBJC_REGISTER(QVMaxLengthTextField);

void QVMaxLengthTextField::setMaxLength(int32_t maxLength) {
    maxLength_ = maxLength;
    // Later calls change only the number, because a second registration would run the check twice
    // per event.
    if (registered_) return;
    registered_ = true;
    addActionForControlEvents([this](UIControl&) { textFieldDidChange(); }, UIControlEventAllEditingEvents);
}

void QVMaxLengthTextField::textFieldDidChange() {
    if (maxLength_ <= 0 || NSStringLength(text()) <= static_cast<size_t>(maxLength_)) return;
    setText(QVTextCutToLength(text(), static_cast<size_t>(maxLength_)));
    if (auto view = toShowToastView(); view && !exceedToast_.empty()) showToastWithText(view, exceedToast_);
}
