// The keyboard input protocol of text inputs.
#pragma once

#include <string>

// Keyboard input, as the keyboard (or the test driver) delivers it to the
// first responder.
class UIKeyInput {
public:
    virtual ~UIKeyInput() = default;
    virtual bool hasText() const = 0;
    // Replaces the selection with the text (through the delegate's rule).
    virtual void insertText(const std::string& text) = 0;
    // Deletes the selection, or the character before the caret.
    virtual void deleteBackward() = 0;
    // The return key.
    virtual void kvReturnKey() = 0;
};
