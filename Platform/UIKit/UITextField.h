// Text fields. A text field that becomes first responder begins editing
// and brings up the keyboard (KVKeyboard.h); keys typed go through the
// delegate's change rule in UTF-16 ranges.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Graphics/NSRange.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIKeyInput.h"
#include "UIKit/UITextInputTraits.h"

// Each is posted with the field as its object, right after the matching control event has been
// sent.
inline const char* const UITextFieldTextDidBeginEditingNotification = "UITextFieldTextDidBeginEditingNotification";
inline const char* const UITextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";
inline const char* const UITextFieldTextDidEndEditingNotification = "UITextFieldTextDidEndEditingNotification";

enum class UITextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
// Resolved by showsForMode against editing_, so WhileEditing and UnlessEditing views swap at the
// layout that follows a focus change.
enum class UITextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };

class UITextField;

// The delegate's optional methods (the platform's answers by default). The
// change rule's selector is "textField:shouldChangeCharactersInRange:
// replacementString:"; the name joins its keywords.
class UITextFieldDelegate {
public:
    virtual ~UITextFieldDelegate() = default;
    // False stops becomeFirstResponder before the first responder changes, so nothing has to be
    // undone.
    virtual bool textFieldShouldBeginEditing(UITextField* textField) { return true; }
    virtual void textFieldDidBeginEditing(UITextField* textField) {}
    // Not asked when the resign is forced, so clean-up belongs in textFieldDidEndEditing, which
    // comes either way.
    virtual bool textFieldShouldEndEditing(UITextField* textField) { return true; }
    virtual void textFieldDidEndEditing(UITextField* textField) {}
    // Asked for typed text and for deletions, which pass an empty string; range refers to the text
    // as it stands before the change. The clear button asks textFieldShouldClear instead.
    virtual bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                        const std::string& string) {
        return true;
    }
    virtual bool textFieldShouldClear(UITextField* textField) { return true; }
    virtual bool textFieldShouldReturn(UITextField* textField) { return true; }
    virtual void textFieldDidChangeSelection(UITextField* textField) {}
};

// A text input whose plain text, attributed text and selection have to change together: code that
// writes text_ must also reset attributedText_ and bring selection_ back within the new length.
// Instances need a std::shared_ptr owner before they take focus or edits, since those paths call
// shared_from_this(), which throws without one.
class UITextField : public UIControl, public UIKeyInput {
    OBJC_CLASS(UITextField, UIControl)
public:
    UITextField();
    explicit UITextField(CGRect frame);

    const std::string& text() const { return text_; }
    // Set by code: no delegate question, no events, no notification.
    void setText(const std::string& text);
    // Has a value even when only plain text was set: one is then built from the font and colour.
    std::optional<NSAttributedString> attributedText() const;
    void setAttributedText(const std::optional<NSAttributedString>& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string placeholder);
    const std::optional<NSAttributedString>& attributedPlaceholder() const { return attributedPlaceholder_; }
    void setAttributedPlaceholder(std::optional<NSAttributedString> placeholder);
    const UIFont& font() const { return font_; }
    // The font decides line height and text width, so the intrinsic size goes stale with it; a
    // colour or alignment change only needs a redraw.
    void setFont(const UIFont& font) { font_ = font; invalidateIntrinsicContentSize(); setNeedsDisplay(); }
    const UIColor& textColor() const { return textColor_; }
    // No value means black, not the previous colour.
    void setTextColor(std::optional<UIColor> color) { textColor_ = color.value_or(UIColor::blackColor()); setNeedsDisplay(); }
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment a) { textAlignment_ = a; setNeedsDisplay(); }
    UITextBorderStyle borderStyle() const { return borderStyle_; }
    // The style changes the padding used in sizeThatFits, hence the new intrinsic size.
    void setBorderStyle(UITextBorderStyle s) { borderStyle_ = s; invalidateIntrinsicContentSize(); setNeedsDisplay(); }
    UITextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
    // Layout, not drawing, creates, shows and hides the button, so a layout pass is what the
    // change needs.
    void setClearButtonMode(UITextFieldViewMode m) { clearButtonMode_ = m; setNeedsLayout(); }
    std::shared_ptr<UIView> leftView() const { return leftView_; }
    void setLeftView(std::shared_ptr<UIView> view);
    UITextFieldViewMode leftViewMode() const { return leftViewMode_; }
    void setLeftViewMode(UITextFieldViewMode m) { leftViewMode_ = m; setNeedsLayout(); }
    std::shared_ptr<UIView> rightView() const { return rightView_; }
    void setRightView(std::shared_ptr<UIView> view);
    UITextFieldViewMode rightViewMode() const { return rightViewMode_; }
    void setRightViewMode(UITextFieldViewMode m) { rightViewMode_ = m; setNeedsLayout(); }
    bool isSecureTextEntry() const { return secure_; }
    // Affects what kvDisplayText and description give out; text() still returns the real
    // characters.
    void setSecureTextEntry(bool secure) { secure_ = secure; setNeedsDisplay(); }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
    UITextAutocorrectionType autocorrectionType() const { return autocorrection_; }
    void setAutocorrectionType(UITextAutocorrectionType t) { autocorrection_ = t; }
    UITextAutocapitalizationType autocapitalizationType() const { return autocapitalization_; }
    void setAutocapitalizationType(UITextAutocapitalizationType t) { autocapitalization_ = t; }
    bool clearsOnBeginEditing() const { return clearsOnBeginEditing_; }
    // When true, becomeFirstResponder empties the text through setText, so the change rule is not
    // asked and no change event is sent.
    void setClearsOnBeginEditing(bool v) { clearsOnBeginEditing_ = v; }
    bool enablesReturnKeyAutomatically() const { return enablesReturnKeyAutomatically_; }
    void setEnablesReturnKeyAutomatically(bool v) { enablesReturnKeyAutomatically_ = v; }
    std::shared_ptr<UIView> inputAccessoryView() const { return inputAccessoryView_; }
    void setInputAccessoryView(std::shared_ptr<UIView> v) { inputAccessoryView_ = std::move(v); }
    std::shared_ptr<UIView> inputView() const { return inputView_; }
    void setInputView(std::shared_ptr<UIView> v) { inputView_ = std::move(v); }

    bool isEditing() const { return editing_; }
    // UTF-16 range of the selection (the caret when empty); set to the end
    // whenever the text is set.
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);

    // Null once the delegate has been destroyed, so callers test it each time; the shared pointer
    // keeps it alive during the call.
    std::shared_ptr<UITextFieldDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UITextFieldDelegate>& delegate) { delegate_ = delegate; }

    // A disabled field refuses focus here, before the delegate is asked.
    bool canBecomeFirstResponder() const override { return isEnabled(); }
    // Begins editing: asks the delegate, tells it, sends EditingDidBegin,
    // posts the notification, then the keyboard comes up.
    bool becomeFirstResponder() override;
    // Ends editing (the delegate may refuse), then the keyboard goes down
    // unless another text input took over.
    bool resignFirstResponder() override;

    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // Asks textFieldShouldReturn, then sends EditingDidEndOnExit (which
    // ends editing when someone listens for it).
    void kvReturnKey() override;
    // The clear button: asks textFieldShouldClear, empties the field.
    void kvClear();
    // The clear button when it shows (by clearButtonMode and the text).
    std::shared_ptr<UIButton> kvClearButton() const { return clearButton_; }

    // placeholderRectForBounds and editingRectForBounds fall back on this, so overriding it moves
    // all three.
    virtual CGRect textRectForBounds(CGRect bounds) const;
    virtual CGRect placeholderRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
    virtual CGRect editingRectForBounds(CGRect bounds) const { return textRectForBounds(bounds); }
    // textRectForBounds calls this and the side view versions virtually, so a subclass that moves
    // the button also changes the room left for text.
    virtual CGRect clearButtonRectForBounds(CGRect bounds) const;
    virtual CGRect leftViewRectForBounds(CGRect bounds) const;
    virtual CGRect rightViewRectForBounds(CGRect bounds) const;

    CGSize sizeThatFits(CGSize size) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    bool kvPreventsOverlappingTaps() const override { return false; }
    std::string accessibilityLabel() const override;
    std::string description() const override;

    // What the renderer shows: the text (bullets when secure) or the placeholder.
    NSAttributedString kvDisplayText() const;

private:
    bool showsForMode(UITextFieldViewMode mode) const;
    void replace(NSRange range, const std::string& text);
    void textChangedByUser();

    // Bytes, whereas selection_ counts UTF-16 units; use NSStringLength for lengths, as size()
    // differs for non-ASCII text.
    std::string text_;
    // Set only for non-empty attributed text; while set, it holds the same characters as text_.
    std::optional<NSAttributedString> attributedText_;
    std::string placeholder_;
    // When set, shown in place of placeholder_, whose string is kept in step by both setters.
    std::optional<NSAttributedString> attributedPlaceholder_;
    UIFont font_ = UIFont::systemFontOfSize(17);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    UITextBorderStyle borderStyle_ = UITextBorderStyle::None;
    UITextFieldViewMode clearButtonMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> leftView_;
    UITextFieldViewMode leftViewMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIView> rightView_;
    UITextFieldViewMode rightViewMode_ = UITextFieldViewMode::Never;
    std::shared_ptr<UIButton> clearButton_;
    std::shared_ptr<UIView> inputAccessoryView_;
    std::shared_ptr<UIView> inputView_;
    bool secure_ = false;
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    UITextAutocorrectionType autocorrection_ = UITextAutocorrectionType::Default;
    UITextAutocapitalizationType autocapitalization_ = UITextAutocapitalizationType::Sentences;
    bool clearsOnBeginEditing_ = false;
    bool enablesReturnKeyAutomatically_ = false;
    // Follows first responder status but flips a little later: it turns true after the base class
    // accepts the focus, and false after the base class gives it up.
    bool editing_ = false;
    // Location plus length stays within the text; an edit leaves an empty range at the caret.
    NSRange selection_{};
    // Weak, so the field does not keep its delegate alive; someone else must own it.
    std::weak_ptr<UITextFieldDelegate> delegate_;
};
