// Toasts on any view (the host): short-lived floating boxes with an optional
// image, title and message, faded in, kept for a duration, faded out and
// removed; and one activity box per host that stays until it is hidden.
//
// Toasts do not queue or replace each other: every call adds its own view
// with its own timer, so toasts shown in quick succession overlap. Main
// thread only; timers run on the main run loop (KVClock).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Dispatch/Dispatch.h"
#include "Graphics/NSAttributedString.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIView.h"

// Where a toast goes: the text "top" or "center" (any case), a point, or
// anything else (no value, another text) for the bottom.
class LWToastPosition {
public:
    LWToastPosition() = default;
    LWToastPosition(const char* text) : value_(std::string(text ? text : "")) {}
    LWToastPosition(std::string text) : value_(std::move(text)) {}
    LWToastPosition(CGPoint point) : value_(point) {}

    const std::variant<std::monostate, std::string, CGPoint>& value() const { return value_; }

private:
    std::variant<std::monostate, std::string, CGPoint> value_;
};

inline const char* const LWToastPositionTop = "top";
inline const char* const LWToastPositionCenter = "center";
inline const char* const LWToastPositionBottom = "bottom";

// Keys of the state attached to toasts and hosts.
extern const char* const LWToastTimerKey;          // on a toast: its display timer
extern const char* const LWToastTapCallbackKey;    // on a toast: its tap callback
extern const char* const LWToastHideAnimationKey;  // on a toast: its hide animation
extern const char* const LWToastActivityViewKey;   // on a host: its activity box

// Show and hide animations get the host and the toast.
using LWToastAnimationBlock =
    std::function<void(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast)>;
using LWToastTapCallback = std::function<void()>;

// ---------------------------------------------------------------- timed toasts

// Message box for LWToastDefaultDuration at the bottom.
void makeToast(const std::shared_ptr<UIView>& host, const std::string& message);
void makeToastDurationPosition(const std::shared_ptr<UIView>& host, const std::string& message, double duration,
                               const LWToastPosition& position);
void makeToastDurationPositionTitle(const std::shared_ptr<UIView>& host, const std::string& message, double duration,
                                    const LWToastPosition& position, const std::optional<std::string>& title);
void makeToastDurationPositionImage(const std::shared_ptr<UIView>& host, const std::string& message, double duration,
                                    const LWToastPosition& position, const std::shared_ptr<UIImage>& image);
// A missing message, title or image is left out of the box; with none of
// the three nothing is shown.
void makeToastDurationPositionTitleImage(const std::shared_ptr<UIView>& host,
                                         const std::optional<std::string>& message, double duration,
                                         const LWToastPosition& position, const std::optional<std::string>& title,
                                         const std::shared_ptr<UIImage>& image);

// A ready view as a toast: LWToastDefaultDuration at the bottom, or as given.
void showToast(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast);
void showToastDurationPosition(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast,
                               double duration, const LWToastPosition& position);
// Centres the toast at the position, adds it on top with alpha 0, fades it
// in over LWToastFadeDuration, hides it duration + LWToastFadeDuration later
// with a fade-out of LWToastFadeDuration and removes it. With
// LWToastHidesOnTap a tap runs the callback and starts the fade-out at once.
void showToastDurationPositionTapCallback(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast,
                                          double duration, const LWToastPosition& position,
                                          LWToastTapCallback tapCallback);

// ---------------------------------------------------------------- caller-made animations
// No timer and no tap recogniser: the caller hides the toast with hideToast.

void makeToastShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                           const std::string& message, LWToastAnimationBlock show,
                                                           LWToastAnimationBlock hide);
void makeToastPositionShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                                   const std::string& message,
                                                                   const LWToastPosition& position,
                                                                   LWToastAnimationBlock show,
                                                                   LWToastAnimationBlock hide);
void makeToastPositionTitleShowWithAnimationBlockHideWithAnimationBlock(
    const std::shared_ptr<UIView>& host, const std::string& message, const LWToastPosition& position,
    const std::optional<std::string>& title, LWToastAnimationBlock show, LWToastAnimationBlock hide);
void makeToastPositionImageShowWithAnimationBlockHideWithAnimationBlock(
    const std::shared_ptr<UIView>& host, const std::string& message, const LWToastPosition& position,
    const std::shared_ptr<UIImage>& image, LWToastAnimationBlock show, LWToastAnimationBlock hide);
void makeToastPositionImageTitleShowWithAnimationBlockHideWithAnimationBlock(
    const std::shared_ptr<UIView>& host, const std::optional<std::string>& message, const LWToastPosition& position,
    const std::shared_ptr<UIImage>& image, const std::optional<std::string>& title, LWToastAnimationBlock show,
    LWToastAnimationBlock hide);
// At "center".
void showToastShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                           const std::shared_ptr<UIView>& toast,
                                                           LWToastAnimationBlock show, LWToastAnimationBlock hide);
// The generic show step: centre, add on top, run `show` (required), keep
// `hide` on the toast for hideToast.
void showToastPositionShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                                   const std::shared_ptr<UIView>& toast,
                                                                   const LWToastPosition& position,
                                                                   LWToastAnimationBlock show,
                                                                   LWToastAnimationBlock hide);

// ---------------------------------------------------------------- hiding and taps

// Cancels the toast's timer, drops its tap callback and runs its hide
// animation once; a second call on the same toast does nothing.
void hideToast(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast);
// The display timer's action: hideToast with the toast the timer carries.
void toastTimerDidFinish(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast);
// The tap action on a toast: its tap callback, then the toast hides itself.
void handleToastTapped(const std::shared_ptr<UIView>& toast);

// ---------------------------------------------------------------- activity box

void makeToastActivity(const std::shared_ptr<UIView>& host);
void makeToastActivityWithMessage(const std::shared_ptr<UIView>& host, const std::optional<std::string>& message);
// At most one per host: a request while the host has one is ignored.
void makeToastActivityWithMessagePosition(const std::shared_ptr<UIView>& host,
                                          const std::optional<std::string>& message,
                                          const LWToastPosition& position);
// Fades the box out; a new box may be shown once it is removed.
void hideToastActivity(const std::shared_ptr<UIView>& host);
// The host's activity box, or nullptr.
std::shared_ptr<UIView> LWToastActivityView(const UIView& host);

// ---------------------------------------------------------------- building blocks

// The toast's centre for a position, in the host's bounds.
CGPoint centerPointForPosition(const UIView& host, const LWToastPosition& position, const UIView& toast);
// The message box (nullptr when message, title and image are all missing).
std::shared_ptr<UIView> viewForMessage(const UIView& host, const std::optional<std::string>& message,
                                       const std::optional<std::string>& title, const std::shared_ptr<UIImage>& image);
// The size of a text in a font within a size, rounded up to whole points.
CGSize sizeForString(const std::string& string, const UIFont& font, CGSize constrainedToSize,
                     NSLineBreakMode lineBreakMode);
