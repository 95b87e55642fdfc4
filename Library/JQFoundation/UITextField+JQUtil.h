// The keyboard done bar of text fields.
#pragma once

#include <memory>

#include "UIKit/UITextField.h"

// The field's input accessory view becomes a toolbar (black style) as wide
// as the screen and 44 points high, bar colour #F4F4F4, with a hairline of
// the foundation settings' gray4 along its top and a "完成" button
// (settings' gray, regular_16) at its right end whose tap sends
// "resignKeyboard" to the field.
void addDoneButtonToResginKeyboard(const std::shared_ptr<UITextField>& field);
// Ends editing in the field (endEditing with force). Also answers the
// runtime selector "resignKeyboard" of every text field.
void resignKeyboard(UITextField& field);
