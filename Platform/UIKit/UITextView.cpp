/*
 * Provides scrolling, editable text: it keeps the string, styling and caret, sizes the scroll
 * content to the laid-out text and reports edits to the delegate and the notification centre. Keys
 * typed while editing pass through the delegate's change rule, then replace(), which measures
 * again, then changedByUser(), which announces. Focus changes switch the editing flag on and off,
 * and without it insertText and deleteBackward do nothing.
 */
#include "UIKit/UITextView.h"

#include <algorithm>
#include <cmath>

#include "Graphics/KVTextLayout.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UITextView);

UITextView::UITextView() : UITextView(CGRectZero) {}

UITextView::UITextView(CGRect frame) : UIScrollView(frame) {}

void UITextView::setText(const std::string& text) {
    text_ = text;
    attributedText_.reset();
    selection_ = NSMakeRange(NSStringLength(text_), 0);
    textLayoutChanged();
}

std::optional<NSAttributedString> UITextView::attributedText() const {
    if (attributedText_) return attributedText_;
    return kvDisplayText();
}

void UITextView::setAttributedText(const std::optional<NSAttributedString>& text) {
    setText(text ? text->string() : std::string());
    if (text && text->length() > 0) attributedText_ = text;
}

void UITextView::setSelectedRange(NSRange range) {
    range = kv::uikit::clampRange(range, NSStringLength(text_));
    if (range == selection_) return;
    selection_ = range;
    if (auto d = textViewDelegate()) d->textViewDidChangeSelection(this);
}

void UITextView::setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate) {
    // Kept under its own type for the text callbacks, while the base class gets the same object
    // for scrolling callbacks.
    textDelegate_ = delegate;
    UIScrollView::setDelegate(delegate);
}

NSAttributedString UITextView::kvDisplayText() const {
    if (attributedText_) return *attributedText_;
    return NSAttributedString(text_, kv::uikit::textAttributes(font_, textColor_, textAlignment_));
}

void UITextView::textLayoutChanged() {
    // The content grows with the text.
    const CGFloat width = std::max<CGFloat>(0, bounds().size.width - textContainerInset_.left - textContainerInset_.right);
    CGFloat height = 0;
    // Skipped for empty text or when the insets use up the width. Otherwise, bounds 300 wide, side
    // insets of 5 each and text 40.3 high give width 290 and height 41, to which the top and
    // bottom insets are added.
    if (!text_.empty() && width > 0) {
        KVTextLayoutOptions o;
        o.size = CGSizeMake(width, 0);
        height = std::ceil(KVTextLayout(kvDisplayText(), o).usedSize().height);
    }
    setContentSize(CGSizeMake(bounds().size.width, height + textContainerInset_.top + textContainerInset_.bottom));
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

CGSize UITextView::sizeThatFits(CGSize size) const {
    const CGFloat width = std::max<CGFloat>(0, (size.width > 0 ? size.width : bounds().size.width) - textContainerInset_.left -
                                                   textContainerInset_.right);
    KVTextLayoutOptions o;
    o.size = CGSizeMake(width, 0);
    // Empty text still counts as one line here, so an empty view does not shrink to its insets
    // alone. A width of 0 asks for a natural width: text is laid out in the current bounds, and
    // the width it used plus the insets is returned.
    const CGSize used = text_.empty() ? CGSizeMake(0, std::ceil(font_.lineHeight())) : KVTextLayout(kvDisplayText(), o).usedSize();
    return CGSizeMake(size.width > 0 ? size.width : std::ceil(used.width) + textContainerInset_.left + textContainerInset_.right,
                      std::ceil(used.height) + textContainerInset_.top + textContainerInset_.bottom);
}

bool UITextView::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    // The callbacks below could release the last owner; keep holds the view until the method
    // returns.
    auto keep = shared_from_this();
    if (auto d = textViewDelegate(); d && !d->textViewShouldBeginEditing(this)) return false;
    kv::uikit::setTextInputSwitching(true);
    const bool became = UIScrollView::becomeFirstResponder();
    kv::uikit::setTextInputSwitching(false);
    if (!became) return false;
    editing_ = true;
    selection_ = NSMakeRange(NSStringLength(text_), 0);
    if (auto d = textViewDelegate()) d->textViewDidBeginEditing(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidBeginEditingNotification, keep);
    kv::uikit::keyboardInputDidBecomeFirstResponder();
    return true;
}

bool UITextView::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = shared_from_this();
    // A forced resign goes ahead without asking, but textViewDidEndEditing still follows.
    if (!kv::uikit::isForcingResign()) {
        if (auto d = textViewDelegate(); d && !d->textViewShouldEndEditing(this)) return false;
    }
    UIScrollView::resignFirstResponder();
    editing_ = false;
    if (auto d = textViewDelegate()) d->textViewDidEndEditing(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidEndEditingNotification, keep);
    kv::uikit::keyboardInputDidResignFirstResponder();
    return true;
}

void UITextView::replace(NSRange range, const std::string& text) {
    // text_ is edited in place and the result becomes the caret. Layout comes last, as it measures
    // the new text without the old styling.
    selection_ = NSMakeRange(kv::uikit::replaceCharacters(text_, range, text), 0);
    attributedText_.reset();
    textLayoutChanged();
}

void UITextView::changedByUser() {
    auto keep = shared_from_this();
    if (auto d = textViewDelegate()) d->textViewDidChange(this);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextViewTextDidChangeNotification, keep);
}

void UITextView::insertText(const std::string& text) {
    if (!editing_) return;
    // The delegate and replace() must get the same range, so it is copied before the delegate can
    // move the selection.
    const NSRange range = selection_;
    if (auto d = textViewDelegate(); d && !d->textViewShouldChangeTextInRangeReplacementText(this, range, text)) return;
    replace(range, text);
    changedByUser();
}

void UITextView::deleteBackward() {
    if (!editing_) return;
    const auto range = kv::uikit::backwardDeletionRange(text_, selection_);
    if (!range) return;
    if (auto d = textViewDelegate(); d && !d->textViewShouldChangeTextInRangeReplacementText(this, *range, "")) return;
    replace(*range, "");
    changedByUser();
}

void UITextView::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    if (editable_ && !touches.empty() && CGRectContainsPoint(bounds(), touches.front()->locationInView(this))) {
        becomeFirstResponder();
        return;
    }
    UIScrollView::touchesEnded(touches, event);
}

std::string UITextView::description() const {
    // Drops the last character so that the text goes inside the description, then closes it with
    // '>' again.
    std::string base = UIView::description();
    base.pop_back();
    return base + "; text = '" + text_ + "'>";
}
