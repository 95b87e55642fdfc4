/*
 * Keeps a phone number beside the text on screen, which is masked when set from code and plain
 * digits while being edited. Each observed editing event passes through one handler that filters
 * the text, stores the result as the number and then tells the delegate.
 */
#include "JQUI/Inputs/JQSecureMobileField.h"

#include "JQFoundation/NSString+JQUtil.h"
#include "UIKit/UIControl.h"

OBJC_REGISTER(JQSecureMobileField);

JQSecureMobileField::JQSecureMobileField() { observeEditing(); }

JQSecureMobileField::JQSecureMobileField(CGRect frame) : JQTextField(frame) { observeEditing(); }

void JQSecureMobileField::observeEditing() {
    maxLength_ = 11;
    // The field owns the block, so the block may refer to the field.
    addActionForControlEvents([this](UIControl&) { editingChanged(); },
                              UIControlEventEditingDidBegin | UIControlEventEditingChanged |
                                  UIControlEventEditingDidEnd | UIControlEventEditingDidEndOnExit);
}

void JQSecureMobileField::setPhoneNumber(const std::optional<std::string>& phoneNumber) {
    phoneNumber_ = phoneNumber;
    // The stored number stays unmasked. When masking yields nothing, the field shows empty text.
    setText(NSString_hideMobileNumber(phoneNumber).value_or(""));
}

void JQSecureMobileField::setPhoneNumberWithDefaultText(const std::optional<std::string>& phoneNumber,
                                                        const std::optional<std::string>&) {
    setPhoneNumber(phoneNumber);
}

void JQSecureMobileField::editingChanged() {
    std::string value = text();
    // A masked number is never edited in place: editing starts afresh.
    if (value.find('*') != std::string::npos) value.clear();
    std::string digits;
    for (char c : value) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    // With a maximum of 11, "138-0013-80009" becomes "13800138000". A negative maximum lifts the
    // limit, and 0 keeps no digits.
    if (maxLength_ >= 0 && digits.size() >= static_cast<size_t>(maxLength_)) {
        digits.resize(static_cast<size_t>(maxLength_));
    }
    if (digits != text()) setText(digits);
    phoneNumber_ = digits;
    // The number is stored first, so the delegate can read the new value from the field. It is
    // told even when the text did not change.
    if (auto d = secureDelegate()) d->secureMobileFieldTextDidChanged(this);
}
