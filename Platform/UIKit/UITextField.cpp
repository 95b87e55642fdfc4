/*
 * Holds an editable line of text and turns focus changes, typed keys, deletions and the clear
 * button into delegate questions, control events and notifications. A user edit asks the delegate,
 * replaces the characters, then announces the change; setText skips the questions and
 * announcements. The editing flag, set and cleared along with first responder status, gates typing
 * and helps decide which side views and clear button show. Geometry comes from the RectForBounds
 * methods, which layoutSubviews applies, and kvDisplayText picks what is shown and measured.
 */
#include "UIKit/UITextField.h"

#include <algorithm>
#include <cmath>

#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "UIKit/UIKitInternal.h"

OBJC_REGISTER(UITextField);

UITextField::UITextField() = default;

UITextField::UITextField(CGRect frame) : UIControl(frame) {}

void UITextField::setText(const std::string& text) {
    text_ = text;
    attributedText_.reset();
    selection_ = NSMakeRange(NSStringLength(text_), 0);
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

std::optional<NSAttributedString> UITextField::attributedText() const {
    if (attributedText_) return attributedText_;
    NSAttributes a;
    a.font = font_;
    a.foregroundColor = textColor_;
    return NSAttributedString(text_, a);
}

void UITextField::setAttributedText(const std::optional<NSAttributedString>& text) {
    // setText clears attributedText_, so the attributed copy must be stored after it; null or
    // empty text leaves only the plain, empty string.
    setText(text ? text->string() : std::string());
    if (text && text->length() > 0) attributedText_ = text;
}

void UITextField::setPlaceholder(std::string placeholder) {
    placeholder_ = std::move(placeholder);
    attributedPlaceholder_.reset();
    setNeedsDisplay();
}

void UITextField::setAttributedPlaceholder(std::optional<NSAttributedString> placeholder) {
    placeholder_ = placeholder ? placeholder->string() : std::string();
    attributedPlaceholder_ = std::move(placeholder);
    setNeedsDisplay();
}

void UITextField::setLeftView(std::shared_ptr<UIView> view) {
    if (leftView_) leftView_->removeFromSuperview();
    leftView_ = std::move(view);
    if (leftView_) addSubview(leftView_);
    setNeedsLayout();
}

void UITextField::setRightView(std::shared_ptr<UIView> view) {
    if (rightView_) rightView_->removeFromSuperview();
    rightView_ = std::move(view);
    if (rightView_) addSubview(rightView_);
    setNeedsLayout();
}

void UITextField::setSelectedRange(NSRange range) {
    // Clamped before comparing, so a range past the end that clamps to the current one does not
    // reach the delegate.
    range = kv::uikit::clampRange(range, NSStringLength(text_));
    if (range == selection_) return;
    selection_ = range;
    if (auto d = delegate()) d->textFieldDidChangeSelection(this);
}

bool UITextField::becomeFirstResponder() {
    if (isFirstResponder()) return true;
    if (!canBecomeFirstResponder() || !window()) return false;
    // Delegate and action code below may drop the last owner; this reference keeps the field alive
    // to the end and serves as the notification's object.
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldBeginEditing(this)) return false;
    // The flag is raised only around the base call and lowered before the result is tested, so a
    // refusal cannot leave it set.
    kv::uikit::setTextInputSwitching(true);
    const bool became = UIControl::becomeFirstResponder();
    kv::uikit::setTextInputSwitching(false);
    if (!became) return false;
    // Set before the callbacks, so delegates and listeners see isEditing() as true.
    editing_ = true;
    if (clearsOnBeginEditing_ && !text_.empty()) setText("");
    selection_ = NSMakeRange(NSStringLength(text_), 0);
    if (auto d = delegate()) d->textFieldDidBeginEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidBegin);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidBeginEditingNotification, keep);
    setNeedsLayout();
    kv::uikit::keyboardInputDidBecomeFirstResponder();
    return true;
}

bool UITextField::resignFirstResponder() {
    if (!isFirstResponder()) return true;
    auto keep = shared_from_this();
    // A forced resign skips the question, so the delegate cannot hold on to the focus.
    if (!kv::uikit::isForcingResign()) {
        if (auto d = delegate(); d && !d->textFieldShouldEndEditing(this)) return false;
    }
    UIControl::resignFirstResponder();
    editing_ = false;
    if (auto d = delegate()) d->textFieldDidEndEditing(this);
    sendActionsForControlEvents(UIControlEventEditingDidEnd);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidEndEditingNotification, keep);
    setNeedsLayout();
    kv::uikit::keyboardInputDidResignFirstResponder();
    return true;
}

void UITextField::replace(NSRange range, const std::string& text) {
    // replaceCharacters edits text_ in place and its result becomes the caret. Callers must follow
    // with textChangedByUser, as nothing here redraws or announces. The styled text is dropped
    // because it would no longer match text_.
    selection_ = NSMakeRange(kv::uikit::replaceCharacters(text_, range, text), 0);
    attributedText_.reset();
}

void UITextField::textChangedByUser() {
    auto keep = shared_from_this();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
    sendActionsForControlEvents(UIControlEventEditingChanged);
    NSNotificationCenter::defaultCenter()->postNotificationName(UITextFieldTextDidChangeNotification, keep);
}

void UITextField::insertText(const std::string& text) {
    if (!editing_) return;
    auto keep = shared_from_this();
    const NSRange range = selection_;
    // A false answer leaves the text as it is and sends no change event or notification.
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(this, range, text)) return;
    replace(range, text);
    textChangedByUser();
}

void UITextField::deleteBackward() {
    if (!editing_) return;
    auto keep = shared_from_this();
    const auto range = kv::uikit::backwardDeletionRange(text_, selection_);
    // With nothing to delete, the delegate is not asked.
    if (!range) return;
    if (auto d = delegate(); d && !d->textFieldShouldChangeCharactersInRangeReplacementString(this, *range, "")) return;
    replace(*range, "");
    textChangedByUser();
}

void UITextField::kvReturnKey() {
    if (!editing_) return;
    auto keep = shared_from_this();
    if (auto d = delegate()) d->textFieldShouldReturn(this);
    // The field gives up focus here only if someone listens for this event; otherwise ending the
    // edit is left to the delegate.
    if (allControlEvents() & UIControlEventEditingDidEndOnExit) {
        sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
        resignFirstResponder();
    }
}

void UITextField::kvClear() {
    auto keep = shared_from_this();
    if (auto d = delegate(); d && !d->textFieldShouldClear(this)) return;
    // Tested after the question, so the delegate hears of a clear even on an empty field.
    if (text_.empty()) return;
    replace(NSMakeRange(0, NSStringLength(text_)), "");
    textChangedByUser();
}

bool UITextField::showsForMode(UITextFieldViewMode mode) const {
    switch (mode) {
        case UITextFieldViewMode::Always: return true;
        case UITextFieldViewMode::WhileEditing: return editing_;
        case UITextFieldViewMode::UnlessEditing: return !editing_;
        default: return false;
    }
}

namespace {
CGFloat horizontalPadding(UITextBorderStyle style) {
    switch (style) {
        case UITextBorderStyle::RoundedRect: return 7;
        case UITextBorderStyle::Line:
        case UITextBorderStyle::Bezel: return 2;
        default: return 0;
    }
}
}  // namespace

CGRect UITextField::leftViewRectForBounds(CGRect bounds) const {
    if (!leftView_) return CGRectZero;
    const CGSize s = leftView_->frame().size;
    return CGRectMake(CGRectGetMinX(bounds), CGRectGetMidY(bounds) - s.height / 2, s.width, s.height);
}

CGRect UITextField::rightViewRectForBounds(CGRect bounds) const {
    if (!rightView_) return CGRectZero;
    const CGSize s = rightView_->frame().size;
    return CGRectMake(CGRectGetMaxX(bounds) - s.width, CGRectGetMidY(bounds) - s.height / 2, s.width, s.height);
}

CGRect UITextField::clearButtonRectForBounds(CGRect bounds) const {
    const CGFloat size = 19;
    CGFloat right = CGRectGetMaxX(bounds) - horizontalPadding(borderStyle_);
    // The button sits left of a showing right view: bounds 200 wide and 30 high, RoundedRect, and
    // a right view 30 wide give right = 193 - 30 = 163, so the button starts at x 144, y 5.5.
    if (rightView_ && showsForMode(rightViewMode_)) right -= rightView_->frame().size.width;
    return CGRectMake(right - size, CGRectGetMidY(bounds) - size / 2, size, size);
}

CGRect UITextField::textRectForBounds(CGRect bounds) const {
    CGFloat left = CGRectGetMinX(bounds) + horizontalPadding(borderStyle_);
    CGFloat right = CGRectGetMaxX(bounds) - horizontalPadding(borderStyle_);
    if (leftView_ && showsForMode(leftViewMode_)) left = std::max(left, CGRectGetMaxX(leftViewRectForBounds(bounds)));
    if (rightView_ && showsForMode(rightViewMode_)) right = std::min(right, CGRectGetMinX(rightViewRectForBounds(bounds)));
    // With the same 200-wide bounds, right falls from 193 to 170 for the right view and to 144 for
    // the button; with no left view left is 7, so the text is 137 wide.
    if (showsForMode(clearButtonMode_) && !text_.empty()) right = std::min(right, CGRectGetMinX(clearButtonRectForBounds(bounds)));
    return CGRectMake(left, CGRectGetMinY(bounds), std::max<CGFloat>(0, right - left), bounds.size.height);
}

CGSize UITextField::sizeThatFits(CGSize) const {
    // Measures what is shown, so an empty field is sized by its placeholder; the size argument is
    // ignored. RoundedRect with text 50.2 wide and no side views gives 51 + 14 = 65.
    const NSAttributedString shown = kvDisplayText();
    const CGSize text = shown.length() ? shown.size() : CGSizeZero;
    const CGFloat vertical = borderStyle_ == UITextBorderStyle::RoundedRect ? 7 : 0;
    CGFloat width = std::ceil(text.width) + 2 * horizontalPadding(borderStyle_);
    if (leftView_ && showsForMode(leftViewMode_)) width += leftView_->frame().size.width;
    if (rightView_ && showsForMode(rightViewMode_)) width += rightView_->frame().size.width;
    return CGSizeMake(width, std::ceil(font_.lineHeight()) + 2 * vertical);
}

CGSize UITextField::intrinsicContentSize() const { return sizeThatFits(CGSizeZero); }

void UITextField::layoutSubviews() {
    UIControl::layoutSubviews();
    const CGRect b = bounds();
    if (leftView_) {
        leftView_->setFrame(leftViewRectForBounds(b));
        leftView_->setHidden(!showsForMode(leftViewMode_));
    }
    if (rightView_) {
        rightView_->setFrame(rightViewRectForBounds(b));
        rightView_->setHidden(!showsForMode(rightViewMode_));
    }
    const bool showClear = showsForMode(clearButtonMode_) && !text_.empty();
    // Made on first need and then kept; later layouts only hide, show and place it.
    if (showClear && !clearButton_) {
        clearButton_ = std::make_shared<UIButton>();
        clearButton_->setAccessibilityLabel("Clear text");
        // The field owns the button and the button owns this action, so a strong pointer here
        // would form a cycle and neither would be freed.
        std::weak_ptr<UITextField> weak = std::dynamic_pointer_cast<UITextField>(weak_from_this().lock());
        clearButton_->addActionForControlEvents(
            [weak](UIControl&) {
                if (auto field = weak.lock()) field->kvClear();
            },
            UIControlEventTouchUpInside);
        addSubview(clearButton_);
    }
    if (clearButton_) {
        clearButton_->setHidden(!showClear);
        clearButton_->setFrame(clearButtonRectForBounds(b));
    }
}

void UITextField::touchesEnded(const UITouchSet& touches, UIEvent* event) {
    // Read before the base call, which ends the tracking.
    const bool wasTracking = isTracking();
    UIControl::touchesEnded(touches, event);
    if (wasTracking && isTouchInside() && isEnabled()) becomeFirstResponder();
}

std::string UITextField::accessibilityLabel() const { return UIView::accessibilityLabel(); }

std::string UITextField::description() const {
    std::string base = UIView::description();
    // Removes the last character so that the text and placeholder go inside the base description;
    // the closing '>' is added back below. Secure text is printed as asterisks.
    base.pop_back();
    return base + "; text = '" + (secure_ ? std::string(NSStringLength(text_), '*') : text_) + "'; placeholder = '" +
           placeholder_ + "'>";
}

NSAttributedString UITextField::kvDisplayText() const {
    NSAttributes a = kv::uikit::textAttributes(font_, textColor_, textAlignment_);
    if (text_.empty()) {
        if (attributedPlaceholder_) return *attributedPlaceholder_;
        a.foregroundColor = UIColor::colorWithWhite(0.7, 1);
        return NSAttributedString(placeholder_, a);
    }
    if (secure_) {
        std::string bullets;
        // One bullet per UTF-16 unit, the unit of selection_, so ranges fit the bullets too; a
        // character outside the basic plane takes two.
        for (size_t i = 0; i < NSStringLength(text_); ++i) bullets += "\u2022";
        return NSAttributedString(bullets, a);
    }
    if (attributedText_) return *attributedText_;
    return NSAttributedString(text_, a);
}
