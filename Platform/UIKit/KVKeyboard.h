// The keyboard: shown while a text input is first responder, with the
// platform's keyboard notifications and the keyboard's frame from the
// device profile.
#pragma once

#include "Graphics/CGGeometry.h"

// Keyboard notifications. Their user info holds CGRect frames (screen
// coordinates) under the frame keys, the animation duration as double, the
// animation curve as long (7) and the local flag as bool.
inline const char* const UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const char* const UIKeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const char* const UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const char* const UIKeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const char* const UIKeyboardWillChangeFrameNotification = "UIKeyboardWillChangeFrameNotification";
inline const char* const UIKeyboardDidChangeFrameNotification = "UIKeyboardDidChangeFrameNotification";
inline const char* const UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const char* const UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const char* const UIKeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";
inline const char* const UIKeyboardAnimationCurveUserInfoKey = "UIKeyboardAnimationCurveUserInfoKey";
inline const char* const UIKeyboardIsLocalUserInfoKey = "UIKeyboardIsLocalUserInfoKey";
inline constexpr double KVKeyboardAnimationDuration = 0.25;

// The keyboard as the app sees it.
struct KVKeyboardState {
    bool visible = false;
    CGRect frame{};  // screen coordinates; off screen when hidden
};
KVKeyboardState KVCurrentKeyboard();
