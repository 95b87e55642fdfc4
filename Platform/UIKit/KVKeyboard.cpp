/*
 * Models one on-screen keyboard as a small shared state and turns first-responder changes into
 * keyboard notifications. A show or hide updates the state, posts the "will" pair at once and
 * schedules the "did" pair for the end of the animation. A generation number lets a later change
 * cancel a pending "did" pair. Frames are computed from the main screen whenever they are needed.
 */
#include "UIKit/KVKeyboard.h"

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UIScreen.h"

namespace {

struct Keyboard {
    bool visible = false;
    // While set, a resign is ignored, so focus moving between two inputs gives no hide followed by
    // a show.
    bool switching = false;
    bool forcing = false;
    // Raised by each show, hide and reset; a delayed block compares it with the value it captured.
    uint64_t generation = 0;
};

Keyboard& keyboard() {
    static Keyboard k;
    return k;
}

// With a screen 812 high and a keyboard of 300, the top edge is at 512.
CGRect shownFrame() {
    auto screen = UIScreen::mainScreen();
    const CGRect b = screen->bounds();
    const CGFloat h = screen->keyboardHeight();
    return CGRectMake(0, b.size.height - h, b.size.width, h);
}

// Same size as the shown frame but just below the screen, so the movement is purely vertical.
CGRect hiddenFrame() {
    auto screen = UIScreen::mainScreen();
    const CGRect b = screen->bounds();
    return CGRectMake(0, b.size.height, b.size.width, screen->keyboardHeight());
}

void postKeyboard(const char* name, CGRect begin, CGRect end) {
    UserInfo info;
    info[UIKeyboardFrameBeginUserInfoKey] = begin;
    info[UIKeyboardFrameEndUserInfoKey] = end;
    info[UIKeyboardAnimationDurationUserInfoKey] = KVKeyboardAnimationDuration;
    // The suffix makes this a long, the type the header promises to readers.
    info[UIKeyboardAnimationCurveUserInfoKey] = 7L;
    info[UIKeyboardIsLocalUserInfoKey] = true;
    NSNotificationCenter::defaultCenter()->postNotificationName(name, nullptr, std::move(info));
}

}  // namespace

namespace kv::uikit {

void keyboardInputDidBecomeFirstResponder() {
    auto& k = keyboard();
    const CGRect end = shownFrame();
    // If the keyboard is already up, begin equals end, and the notifications are still posted.
    const CGRect begin = k.visible ? end : hiddenFrame();
    // Set before posting, so an observer that asks for the keyboard gets the new state.
    k.visible = true;
    const uint64_t generation = ++k.generation;
    postKeyboard(UIKeyboardWillChangeFrameNotification, begin, end);
    postKeyboard(UIKeyboardWillShowNotification, begin, end);
    afterAnimation(KVKeyboardAnimationDuration, [generation, begin, end] {
        // Show takes generation 1, a hide soon after takes 2: the first block then sees 2, not 1,
        // and posts nothing.
        if (keyboard().generation != generation) return;
        postKeyboard(UIKeyboardDidChangeFrameNotification, begin, end);
        postKeyboard(UIKeyboardDidShowNotification, begin, end);
    });
}

void keyboardInputDidResignFirstResponder() {
    auto& k = keyboard();
    if (k.switching || !k.visible) return;
    const CGRect begin = shownFrame();
    const CGRect end = hiddenFrame();
    k.visible = false;
    const uint64_t generation = ++k.generation;
    postKeyboard(UIKeyboardWillChangeFrameNotification, begin, end);
    postKeyboard(UIKeyboardWillHideNotification, begin, end);
    afterAnimation(KVKeyboardAnimationDuration, [generation, begin, end] {
        if (keyboard().generation != generation) return;
        postKeyboard(UIKeyboardDidChangeFrameNotification, begin, end);
        postKeyboard(UIKeyboardDidHideNotification, begin, end);
    });
}

bool keyboardIsVisible() { return keyboard().visible; }
CGRect keyboardFrame() { return keyboard().visible ? shownFrame() : hiddenFrame(); }
void resetKeyboard() {
    auto& k = keyboard();
    k.visible = false;
    k.switching = false;
    k.forcing = false;
    // Raised, not zeroed: after zeroing, the next show would take 1 again and could match a block
    // still waiting with 1.
    ++k.generation;
}
void setTextInputSwitching(bool switching) { keyboard().switching = switching; }
void setForcingResign(bool forcing) { keyboard().forcing = forcing; }
bool isForcingResign() { return keyboard().forcing; }

}  // namespace kv::uikit

KVKeyboardState KVCurrentKeyboard() { return {kv::uikit::keyboardIsVisible(), kv::uikit::keyboardFrame()}; }
