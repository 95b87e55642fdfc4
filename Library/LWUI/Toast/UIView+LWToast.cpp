/*
 * Builds toast boxes, puts them into a host view and takes them away again. The makeToast calls
 * build a box with viewForMessage and pass it on; all showing ends in one function that positions
 * the box, adds it, runs a show block and stores a hide block. Each toast carries its own timer,
 * tap callback and hide block as associated objects, and hideToast consumes them, whether a timer,
 * a tap or a caller asks. The activity box is separate: it has no timer, and the host remembers it
 * so that there is one at a time.
 */
#include "LWUI/Toast/UIView+LWToast.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "LWUI/Toast/LWToastSetting.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITapGestureRecognizer.h"

// The first three keys are set on the toast itself, so toasts in one host do not disturb each
// other.
const char* const LWToastTimerKey = "LWToastTimerKey";
const char* const LWToastTapCallbackKey = "LWToastTapCallbackKey";
const char* const LWToastHideAnimationKey = "LWToastHideAnimationKey";
// Set on the host, not on the box.
const char* const LWToastActivityViewKey = "LWToastActivityViewKey";

namespace {

std::shared_ptr<LWToastSetting> settings() { return LWToastSetting::shareLWToastSetting(); }

// Reads an associated object as T. any_cast matches the exact type, so a value must be stored as
// the very type it is read as; a missing or differently typed value gives T{}, a null pointer or
// an empty function.
template <class T>
T associated(const UIView& view, const char* key) {
    const std::any value = view.associatedObject(key);
    if (const T* held = std::any_cast<T>(&value)) return *held;
    return T{};
}

// An empty any makes later reads through associated() return T{}.
void clearAssociated(UIView& view, const char* key) { view.setAssociatedObject(key, std::any{}); }

// Compares byte by byte, so only single-byte letters fold. The casts to unsigned char are needed
// because std::tolower is undefined for negative values, which a plain char can hold.
bool equalsIgnoringCase(const std::string& a, const char* b) {
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The optional shadow every box shares.
void applyShadow(UIView& box) {
    const auto s = settings();
    if (!s->LWToastDisplayShadow()) return;
    const auto& layer = box.layer();
    layer->setShadowColor(s->LWToastShadowColor().CGColor());
    layer->setShadowOpacity(static_cast<float>(s->LWToastShadowOpacity()));
    layer->setShadowRadius(s->LWToastShadowRadius());
    layer->setShadowOffset(s->LWToastShadowOffset());
}

// With all four margins flexible and neither width nor height, the box keeps its size and its
// relative place when the host is resized.
constexpr UIViewAutoresizing kFlexibleMargins = UIViewAutoresizingFlexibleLeftMargin |
                                                UIViewAutoresizingFlexibleRightMargin |
                                                UIViewAutoresizingFlexibleTopMargin |
                                                UIViewAutoresizingFlexibleBottomMargin;

// The hide block of timed toasts. Both blocks hold the toast, so it lives until the fade ends and
// is removed only then. Starting from the current state lets a toast hidden in mid fade-in fade
// from the alpha it has reached instead of jumping to full first.
void standardHideAnimation(const std::shared_ptr<UIView>&, const std::shared_ptr<UIView>& toast) {
    UIView::animateWithDuration(
        settings()->LWToastFadeDuration(), 0,
        UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionBeginFromCurrentState, [toast] { toast->setAlpha(0); },
        [toast](bool) { toast->removeFromSuperview(); });
}

std::shared_ptr<UILabel> makeLabel(const std::string& text, const UIFont& font, double maxLines) {
    const auto s = settings();
    auto label = std::make_shared<UILabel>();
    // The limit is a double: 2.7 becomes 2, and a negative value is raised to 0, no limit, because
    // converting it to size_t would be undefined.
    label->setNumberOfLines(static_cast<size_t>(std::max(0.0, maxLines)));
    label->setFont(font);
    label->setLineBreakMode(NSLineBreakByWordWrapping);
    label->setTextColor(s->LWToastTextColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setAlpha(1);
    label->setText(text);
    return label;
}

}  // namespace

// ================================================================== timed toasts

void makeToast(const std::shared_ptr<UIView>& host, const std::string& message) {
    // Reads the duration at the time of the call, so a changed default applies to later toasts
    // only.
    makeToastDurationPosition(host, message, settings()->LWToastDefaultDuration(), LWToastPosition());
}

void makeToastDurationPosition(const std::shared_ptr<UIView>& host, const std::string& message, double duration,
                               const LWToastPosition& position) {
    makeToastDurationPositionTitleImage(host, message, duration, position, std::nullopt, nullptr);
}

void makeToastDurationPositionTitle(const std::shared_ptr<UIView>& host, const std::string& message, double duration,
                                    const LWToastPosition& position, const std::optional<std::string>& title) {
    makeToastDurationPositionTitleImage(host, message, duration, position, title, nullptr);
}

void makeToastDurationPositionImage(const std::shared_ptr<UIView>& host, const std::string& message, double duration,
                                    const LWToastPosition& position, const std::shared_ptr<UIImage>& image) {
    makeToastDurationPositionTitleImage(host, message, duration, position, std::nullopt, image);
}

// The other timed makeToast calls end here. With no host, or with neither message, title nor
// image, nothing is shown.
void makeToastDurationPositionTitleImage(const std::shared_ptr<UIView>& host,
                                         const std::optional<std::string>& message, double duration,
                                         const LWToastPosition& position, const std::optional<std::string>& title,
                                         const std::shared_ptr<UIImage>& image) {
    if (!host) return;
    if (auto toast = viewForMessage(*host, message, title, image))
        showToastDurationPosition(host, toast, duration, position);
}

void showToast(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast) {
    showToastDurationPosition(host, toast, settings()->LWToastDefaultDuration(), LWToastPosition());
}

void showToastDurationPosition(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast,
                               double duration, const LWToastPosition& position) {
    showToastDurationPositionTapCallback(host, toast, duration, position, nullptr);
}

// Shows a ready-made view as a timed toast. The show block defined here starts the timer and the
// fade-in; it runs inside the shared show function, after the toast has been positioned and added
// to the host.
void showToastDurationPositionTapCallback(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast,
                                          double duration, const LWToastPosition& position,
                                          LWToastTapCallback tapCallback) {
    if (!host || !toast) return;
    auto show = [duration, tapCallback](const std::shared_ptr<UIView>& h, const std::shared_ptr<UIView>& t) {
        // Read once, so that the timer and the fade-in agree on the same length.
        const double fade = settings()->LWToastFadeDuration();
        // The timer holds the host and carries the toast until it fires or
        // hideToast invalidates it.
        auto timer = NSTimer::scheduledTimerWithTimeInterval(
            duration + fade, false, [h, t](const std::shared_ptr<NSTimer>&) { toastTimerDidFinish(h, t); });
        // The toast now holds the timer while the timer's block holds the toast. hideToast ends
        // this cycle by invalidating the timer and clearing the key, and the timer itself calls
        // hideToast when it fires.
        t->setAssociatedObject(LWToastTimerKey, timer);
        // Left unset without a callback; handleToastTapped then reads an empty function and just
        // hides the toast.
        if (tapCallback) t->setAssociatedObject(LWToastTapCallbackKey, tapCallback, objc::AssociationPolicy::Copy);
        // Must come before the animation, which fades from the current alpha up to 1.
        t->setAlpha(0);
        // A view being animated ignores touches unless user interaction is allowed, so the option
        // lets a tap hide the toast during its fade-in.
        UIView::animateWithDuration(fade, 0,
                                    UIViewAnimationOptionCurveEaseOut | UIViewAnimationOptionAllowUserInteraction,
                                    [t] { t->setAlpha(1); });
    };
    showToastPositionShowWithAnimationBlockHideWithAnimationBlock(host, toast, position, show, standardHideAnimation);

    // Read when the toast is shown. With the setting off no recogniser is added here, so a tap
    // reaches neither the callback nor the hide.
    if (settings()->LWToastHidesOnTap()) {
        auto recognizer = std::make_shared<UITapGestureRecognizer>();
        // The toast owns the recogniser and the recogniser owns the block, so a strong pointer in
        // it would keep the toast alive for good.
        std::weak_ptr<UIView> weakToast = toast;
        recognizer->addActionBlock([weakToast](UIGestureRecognizer&) {
            if (auto t = weakToast.lock()) handleToastTapped(t);
        });
        toast->addGestureRecognizer(recognizer);
        // Views such as labels and image views have user interaction off by default, and a caller
        // may pass one as the toast.
        toast->setUserInteractionEnabled(true);
        // Keeps a touch that starts on the toast from being shared with other views in the window.
        toast->setExclusiveTouch(true);
    }
}

// ================================================================== caller-made animations

void makeToastShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                           const std::string& message, LWToastAnimationBlock show,
                                                           LWToastAnimationBlock hide) {
    // The blocks are moved along the chain of forwarding calls, down to the function that runs one
    // and stores the other.
    makeToastPositionImageTitleShowWithAnimationBlockHideWithAnimationBlock(host, message, LWToastPosition(), nullptr,
                                                                            std::nullopt, std::move(show),
                                                                            std::move(hide));
}

void makeToastPositionShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                                   const std::string& message,
                                                                   const LWToastPosition& position,
                                                                   LWToastAnimationBlock show,
                                                                   LWToastAnimationBlock hide) {
    makeToastPositionImageTitleShowWithAnimationBlockHideWithAnimationBlock(host, message, position, nullptr,
                                                                            std::nullopt, std::move(show),
                                                                            std::move(hide));
}

void makeToastPositionTitleShowWithAnimationBlockHideWithAnimationBlock(
    const std::shared_ptr<UIView>& host, const std::string& message, const LWToastPosition& position,
    const std::optional<std::string>& title, LWToastAnimationBlock show, LWToastAnimationBlock hide) {
    makeToastPositionImageTitleShowWithAnimationBlockHideWithAnimationBlock(host, message, position, nullptr, title,
                                                                            std::move(show), std::move(hide));
}

void makeToastPositionImageShowWithAnimationBlockHideWithAnimationBlock(
    const std::shared_ptr<UIView>& host, const std::string& message, const LWToastPosition& position,
    const std::shared_ptr<UIImage>& image, LWToastAnimationBlock show, LWToastAnimationBlock hide) {
    makeToastPositionImageTitleShowWithAnimationBlockHideWithAnimationBlock(host, message, position, image,
                                                                            std::nullopt, std::move(show),
                                                                            std::move(hide));
}

// The caller-animated counterpart of makeToastDurationPositionTitleImage: the same box, but no
// timer, tap recogniser or fade of its own. The toast stays until something calls hideToast.
void makeToastPositionImageTitleShowWithAnimationBlockHideWithAnimationBlock(
    const std::shared_ptr<UIView>& host, const std::optional<std::string>& message, const LWToastPosition& position,
    const std::shared_ptr<UIImage>& image, const std::optional<std::string>& title, LWToastAnimationBlock show,
    LWToastAnimationBlock hide) {
    if (!host) return;
    if (auto toast = viewForMessage(*host, message, title, image))
        showToastPositionShowWithAnimationBlockHideWithAnimationBlock(host, toast, position, std::move(show),
                                                                      std::move(hide));
}

void showToastShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                           const std::shared_ptr<UIView>& toast,
                                                           LWToastAnimationBlock show, LWToastAnimationBlock hide) {
    // This short form names the centre explicitly, where the makeToast short form above passes a
    // default-constructed position.
    showToastPositionShowWithAnimationBlockHideWithAnimationBlock(host, toast, LWToastPositionCenter, std::move(show),
                                                                  std::move(hide));
}

// The common end of all timed and caller-animated toasts. The show block receives a toast that is
// already positioned and in the host; the hide block is kept on the toast until hideToast takes
// it.
void showToastPositionShowWithAnimationBlockHideWithAnimationBlock(const std::shared_ptr<UIView>& host,
                                                                   const std::shared_ptr<UIView>& toast,
                                                                   const LWToastPosition& position,
                                                                   LWToastAnimationBlock show,
                                                                   LWToastAnimationBlock hide) {
    if (!host || !toast) return;
    // Uses the toast's frame size, so a caller's own view must be sized before it is shown.
    toast->setCenter(centerPointForPosition(*host, position, *toast));
    host->addSubview(toast);
    if (show) show(host, toast);
    // Removing the toast from its host is the hide block's task, as standardHideAnimation does;
    // hideToast does not remove it.
    if (hide) toast->setAssociatedObject(LWToastHideAnimationKey, std::move(hide), objc::AssociationPolicy::Copy);
}

// ================================================================== hiding and taps

void hideToast(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast) {
    // The host is not checked, only passed on to the hide block, so a block must be ready for
    // whatever the caller gave.
    if (!toast) return;
    // Invalidated before its key is cleared, since the association is how the timer is found.
    // Otherwise it would still fire after an early hide.
    if (auto timer = associated<std::shared_ptr<NSTimer>>(*toast, LWToastTimerKey)) timer->invalidate();
    clearAssociated(*toast, LWToastTimerKey);
    clearAssociated(*toast, LWToastTapCallbackKey);
    auto hide = associated<LWToastAnimationBlock>(*toast, LWToastHideAnimationKey);
    // The block is taken off the toast before it runs, so a second hideToast during the fade finds
    // none and the animation is not started twice.
    clearAssociated(*toast, LWToastHideAnimationKey);
    if (hide) hide(host, toast);
}

void toastTimerDidFinish(const std::shared_ptr<UIView>& host, const std::shared_ptr<UIView>& toast) {
    // Firing counts as an ordinary hide, so the timer's key is cleared here too and the toast lets
    // go of it.
    hideToast(host, toast);
}

void handleToastTapped(const std::shared_ptr<UIView>& toast) {
    if (!toast) return;
    // Runs before hideToast, which clears the callback. The local copy keeps the function alive
    // even if the callback hides the toast itself; the hide that follows then finds no block left
    // to run.
    if (auto callback = associated<LWToastTapCallback>(*toast, LWToastTapCallbackKey)) callback();
    hideToast(toast, toast);
}

// ================================================================== activity box

void makeToastActivity(const std::shared_ptr<UIView>& host) {
    makeToastActivityWithMessagePosition(host, std::nullopt, settings()->LWToastActivityDefaultPosition());
}

void makeToastActivityWithMessage(const std::shared_ptr<UIView>& host, const std::optional<std::string>& message) {
    makeToastActivityWithMessagePosition(host, message, settings()->LWToastActivityDefaultPosition());
}

// Shows a spinner box that stays until hideToastActivity. The message, if given, goes to the right
// of the spinner and sets the width; the height always comes from the settings.
void makeToastActivityWithMessagePosition(const std::shared_ptr<UIView>& host,
                                          const std::optional<std::string>& message,
                                          const LWToastPosition& position) {
    // One box per host. A box that is still fading out also counts, as its association is cleared
    // only when the fade ends.
    if (!host || LWToastActivityView(*host)) return;
    const auto s = settings();

    auto box = std::make_shared<UIView>();
    auto spinner = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyle::WhiteLarge);
    // Sizes the spinner first, because its width is the unit for the layout below.
    spinner->sizeToFit();
    const CGFloat sw = spinner->bounds().size.width;
    const CGFloat height = s->LWToastActivityHeight();
    if (message) {
        auto label = std::make_shared<UILabel>();
        label->setText(*message);
        label->setTextColor(s->LWToastActivityTextColor());
        label->sizeToFit();
        const CGFloat lw = label->bounds().size.width;
        // Margins and gap are half a spinner each. With a spinner 40 wide and a label 100 wide the
        // box is 80 + 100 + 20 = 200: the spinner covers 20 to 60, the label 80 to 180, and 20
        // remain on the right.
        box->setFrame(CGRectMake(0, 0, 2 * sw + lw + sw / 2, height));
        spinner->setCenter(CGPointMake(sw, height / 2));
        label->setCenter(CGPointMake(2 * sw + lw / 2, height / 2));
        box->addSubview(label);
    } else {
        box->setFrame(CGRectMake(0, 0, s->LWToastActivityWidth(), height));
        spinner->setCenter(CGPointMake(s->LWToastActivityWidth() / 2, height / 2));
    }
    // Needs the frame set above, since the top and bottom positions depend on the box's height.
    box->setCenter(centerPointForPosition(*host, position, *box));
    box->setBackgroundColor(s->LWToastActivityBackgroundColor().colorWithAlphaComponent(s->LWToastActivityViewOpacity()));
    box->setAlpha(0);
    box->setAutoresizingMask(kFlexibleMargins);
    box->layer()->setCornerRadius(s->LWToastCornerRadius());
    applyShadow(*box);

    box->addSubview(spinner);
    spinner->startAnimating();
    // Stored as a shared_ptr<UIView>, the exact type LWToastActivityView reads back. This
    // association is what blocks a second box and lets hideToastActivity find this one.
    host->setAssociatedObject(LWToastActivityViewKey, std::shared_ptr<UIView>(box));
    host->addSubview(box);
    UIView::animateWithDuration(s->LWToastFadeDuration(), 0, UIViewAnimationOptionCurveEaseOut,
                                [box] { box->setAlpha(1); });
}

// Fades the host's box out and forgets it when the fade completes. A host without a box is left
// alone.
void hideToastActivity(const std::shared_ptr<UIView>& host) {
    if (!host) return;
    auto box = LWToastActivityView(*host);
    if (!box) return;
    // The fade should not keep the host alive; the box is held strongly instead, so that it can be
    // removed at the end.
    std::weak_ptr<UIView> weakHost = host;
    UIView::animateWithDuration(
        settings()->LWToastFadeDuration(), 0,
        UIViewAnimationOptionCurveEaseIn | UIViewAnimationOptionBeginFromCurrentState, [box] { box->setAlpha(0); },
        [box, weakHost](bool) {
            box->removeFromSuperview();
            // A second hide during the fade must not drop a newer box.
            if (auto h = weakHost.lock(); h && LWToastActivityView(*h) == box) clearAssociated(*h, LWToastActivityViewKey);
        });
}

// Null when the host has no activity box; a box counts until its fade-out has completed.
std::shared_ptr<UIView> LWToastActivityView(const UIView& host) {
    return associated<std::shared_ptr<UIView>>(host, LWToastActivityViewKey);
}

// ================================================================== building blocks

CGPoint centerPointForPosition(const UIView& host, const LWToastPosition& position, const UIView& toast) {
    const CGSize h = host.bounds().size;
    const CGSize t = toast.frame().size;
    const CGFloat padding = settings()->LWToastVerticalPadding();
    if (const auto* text = std::get_if<std::string>(&position.value())) {
        if (equalsIgnoringCase(*text, LWToastPositionTop)) return CGPointMake(h.width / 2, t.height / 2 + padding);
        if (equalsIgnoringCase(*text, LWToastPositionCenter)) return CGPointMake(h.width / 2, h.height / 2);
    } else if (const auto* point = std::get_if<CGPoint>(&position.value())) {
        // A point is taken as the toast's centre as it stands, with no padding and no clamping to
        // the host.
        return *point;
    }
    // Any string that matches neither name above ends here, at the bottom.
    return CGPointMake(h.width / 2, h.height - t.height / 2 - padding);
}

// Builds the box, unattached, from whichever parts are given: the image on the left, title and
// message stacked to its right. It measures the texts first, derives the box size from them, and
// then places the labels. Position and animation are left to the show functions.
std::shared_ptr<UIView> viewForMessage(const UIView& host, const std::optional<std::string>& message,
                                       const std::optional<std::string>& title, const std::shared_ptr<UIImage>& image) {
    if (!message && !title && !image) return nullptr;
    const auto s = settings();
    const CGFloat hp = s->LWToastHorizontalPadding();
    const CGFloat vp = s->LWToastVerticalPadding();

    auto box = std::make_shared<UIView>();
    box->setAutoresizingMask(kFlexibleMargins);
    box->layer()->setCornerRadius(s->LWToastCornerRadius());
    applyShadow(*box);
    box->setBackgroundColor(s->LWToastBackgroundColor().colorWithAlphaComponent(s->LWToastOpacity()));

    std::shared_ptr<UIImageView> imageView;
    // These stay 0 without an image, so the sums below need no separate case for it.
    CGFloat iw = 0, ih = 0, il = 0;
    if (image) {
        imageView = std::make_shared<UIImageView>(image);
        imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
        imageView->setFrame(CGRectMake(hp, vp, s->LWToastImageViewWidth(), s->LWToastImageViewHeight()));
        iw = imageView->bounds().size.width;
        ih = imageView->bounds().size.height;
        il = hp;
    }

    const CGSize hostSize = host.bounds().size;
    // The image takes its width from the text's share: for a host 320 wide, a fraction of 0.8 and
    // an image of 80, text may be 176 wide, or 256 without the image. The height fraction limits
    // title and message separately, not their sum.
    const CGSize limit = CGSizeMake(hostSize.width * s->LWToastMaxWidth() - iw, hostSize.height * s->LWToastMaxHeight());

    std::shared_ptr<UILabel> titleLabel;
    CGSize titleSize{};
    if (title) {
        titleLabel = makeLabel(*title, s->titleLabelFont(), s->LWToastMaxTitleLines());
        titleLabel->setTextAlignment(NSTextAlignmentLeft);
        // Measured with the label's own font and break mode, so that the frame set later suits the
        // way the label wraps.
        titleSize = sizeForString(*title, s->titleLabelFont(), limit, titleLabel->lineBreakMode());
    }
    std::shared_ptr<UILabel> messageLabel;
    CGSize messageSize{};
    if (message) {
        messageLabel = makeLabel(*message, s->messageLabelFont(), s->LWToastMaxMessageLines());
        messageSize = sizeForString(*message, s->messageLabelFont(), limit, messageLabel->lineBreakMode());
    }

    // With the default padding of 10 and image of 80, text starts at 10 + 80 + 10 = 100; without
    // an image it starts at 10.
    const CGFloat tl = titleLabel ? il + iw + hp : 0;
    const CGFloat tt = titleLabel ? vp : 0;
    const CGFloat ml = messageLabel ? il + iw + hp : 0;
    // Under a title 20 high the message starts at 10 + 20 + 10 = 40. Without a title both title
    // terms are 0 and it starts at 10.
    const CGFloat mt = messageLabel ? tt + titleSize.height + vp : 0;

    // The first term covers an image alone: 80 + 2 * 10 = 100. With a message 150 wide beside it
    // the second wins: 100 + 150 + 10 = 260.
    const CGFloat width = std::max(iw + 2 * hp, std::max(tl, ml) + std::max(titleSize.width, messageSize.width) + hp);
    const CGFloat textBottom = messageLabel ? mt + messageSize.height : tt + titleSize.height;
    // The taller of text and image decides. A title of 20 and a message of 30 end at 70 and need
    // 80, but an 80 high image with its padding makes the box 100.
    const CGFloat height = std::max(textBottom + vp, ih + 2 * vp);

    // The origin is only a placeholder; the show function sets the centre from this size.
    box->setFrame(CGRectMake(0, 0, width, height));
    if (titleLabel) {
        titleLabel->setFrame(CGRectMake(tl, tt, titleSize.width, titleSize.height));
        box->addSubview(titleLabel);
    }
    if (messageLabel) {
        messageLabel->setFrame(CGRectMake(ml, mt, messageSize.width, messageSize.height));
        box->addSubview(messageLabel);
    }
    if (imageView) {
        // A message alone beside an image is centred vertically: 20 high in a box of 100, it moves
        // from y 10 to y 40. With a title the two texts keep their stacked places.
        if (messageLabel && !titleLabel)
            messageLabel->setCenter(CGPointMake(messageLabel->center().x, height / 2));
        box->addSubview(imageView);
    }
    return box;
}

// Measures text wrapped within the given size. A line limit is not a parameter, so the result
// reflects the whole text within that size.
CGSize sizeForString(const std::string& string, const UIFont& font, CGSize constrainedToSize,
                     NSLineBreakMode lineBreakMode) {
    NSAttributes attributes;
    attributes.font = font;
    NSParagraphStyle paragraph;
    paragraph.lineBreakMode = lineBreakMode;
    attributes.paragraphStyle = paragraph;
    // The line fragment option is what makes the measurement run over several lines; without it
    // the text is measured as a single line.
    const CGRect rect =
        NSStringBoundingRectWithSize(string, constrainedToSize, NSStringDrawingUsesLineFragmentOrigin, attributes);
    // Rounded up because a label even a fraction too small can wrap or cut off its last word: 52.3
    // becomes 53.
    return CGSizeMake(std::ceil(rect.size.width), std::ceil(rect.size.height));
}
