// Text views: scrollable, editable multi-line text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Graphics/NSAttributedString.h"
#include "Graphics/NSRange.h"
#include "Graphics/UIFont.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIKeyInput.h"
#include "UIKit/UITextInputTraits.h"

// The text equals the constant's name, and inline gives the including sources one shared
// definition instead of a copy each.
inline const char* const UITextViewTextDidBeginEditingNotification = "UITextViewTextDidBeginEditingNotification";
inline const char* const UITextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";
inline const char* const UITextViewTextDidEndEditingNotification = "UITextViewTextDidEndEditingNotification";

class UITextView;

// The delegate's optional methods; the change rule's selector is
// "textView:shouldChangeTextInRange:replacementText:".
class UITextViewDelegate : public UIScrollViewDelegate {
public:
    // The defaults make each method optional: the questions answer true and the reports do
    // nothing, so a delegate overrides just the ones it cares about.
    virtual bool textViewShouldBeginEditing(UITextView* textView) { return true; }
    virtual void textViewDidBeginEditing(UITextView* textView) {}
    virtual bool textViewShouldEndEditing(UITextView* textView) { return true; }
    virtual void textViewDidEndEditing(UITextView* textView) {}
    virtual bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                               const std::string& text) {
        return true;
    }
    virtual void textViewDidChange(UITextView* textView) {}
    virtual void textViewDidChangeSelection(UITextView* textView) {}
};

// Setters that can alter how the text is measured, such as the font and the container inset, go
// through textLayoutChanged. Colour and alignment only ask for a redraw. A new property should
// follow the same split.
class UITextView : public UIScrollView, public UIKeyInput {
    OBJC_CLASS(UITextView, UIScrollView)
public:
    UITextView();
    explicit UITextView(CGRect frame);

    // The reference is to the stored string itself, so a caller that needs the old text across an
    // edit must copy it first.
    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    std::optional<NSAttributedString> attributedText() const;
    void setAttributedText(const std::optional<NSAttributedString>& text);
    const UIFont& font() const { return font_; }
    // The font is stored before textLayoutChanged runs, so whatever that works out is based on the
    // new font. The inset setter keeps the same order.
    void setFont(const UIFont& font) { font_ = font; textLayoutChanged(); }
    const UIColor& textColor() const { return textColor_; }
    // No colour means black, so textColor() has a colour to return at any time.
    void setTextColor(std::optional<UIColor> color) { textColor_ = color.value_or(UIColor::blackColor()); setNeedsDisplay(); }
    NSTextAlignment textAlignment() const { return textAlignment_; }
    void setTextAlignment(NSTextAlignment a) { textAlignment_ = a; setNeedsDisplay(); }
    bool isEditable() const { return editable_; }
    // Only the flag changes here. canBecomeFirstResponder reads it the next time it is asked, and
    // editing_ keeps its value.
    void setEditable(bool e) { editable_ = e; }
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool s) { selectable_ = s; }
    UIEdgeInsets textContainerInset() const { return textContainerInset_; }
    void setTextContainerInset(UIEdgeInsets i) { textContainerInset_ = i; textLayoutChanged(); }
    UIKeyboardType keyboardType() const { return keyboardType_; }
    void setKeyboardType(UIKeyboardType t) { keyboardType_ = t; }
    UIReturnKeyType returnKeyType() const { return returnKeyType_; }
    void setReturnKeyType(UIReturnKeyType t) { returnKeyType_ = t; }
    NSRange selectedRange() const { return selection_; }
    void setSelectedRange(NSRange range);
    bool isEditing() const { return editing_; }

    // The delegate is held weakly, so this is null when none is set or when it has been destroyed.
    // The returned pointer keeps it alive while the caller uses it.
    std::shared_ptr<UITextViewDelegate> textViewDelegate() const { return textDelegate_.lock(); }
    // Also the scroll view delegate, as on the platform.
    void setDelegate(const std::shared_ptr<UITextViewDelegate>& delegate);

    // Being editable alone decides this; a view that is selectable but not editable answers false.
    bool canBecomeFirstResponder() const override { return editable_; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    // Looks at the plain string and not at attributedText_.
    bool hasText() const override { return !text_.empty(); }
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    // The return key types a newline.
    void kvReturnKey() override { insertText("\n"); }

    CGSize sizeThatFits(CGSize size) const override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    std::string description() const override;
    NSAttributedString kvDisplayText() const;

private:
    void replace(NSRange range, const std::string& text);
    void textLayoutChanged();
    void changedByUser();
    std::string text_;
    // Empty optional and empty attributed string are different states: the first means that no
    // attributed text is held.
    std::optional<NSAttributedString> attributedText_;
    UIFont font_ = UIFont::systemFontOfSize(12);
    UIColor textColor_ = UIColor::blackColor();
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    bool editable_ = true;
    bool selectable_ = true;
    bool editing_ = false;
    // In the order top, left, bottom, right: 8 points above and below the text, none at the sides.
    UIEdgeInsets textContainerInset_{8, 0, 8, 0};
    UIKeyboardType keyboardType_ = UIKeyboardType::Default;
    UIReturnKeyType returnKeyType_ = UIReturnKeyType::Default;
    // Starts as location 0 and length 0, a caret before the first character.
    NSRange selection_{};
    // Weak, so a delegate that owns the text view does not form an ownership cycle with it.
    std::weak_ptr<UITextViewDelegate> textDelegate_;
};
