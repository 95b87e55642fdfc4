// Multi-line text input with a placeholder label and a maximum length in
// UTF-16 code units. Typed characters are refused at the limit; pasted text
// is cut back to it after the fact. The delegate hears the length after every
// change, overflows, the recovery from an overflow and the end of editing.
//
// Subclasses lay out the two inner views themselves (the base view leaves
// their frames alone) and may override loadSubViews and initProperties
// (calling the base first); create<T>() runs them in that order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "UIKit/UILabel.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIView.h"

class JQTextView;

// All messages are optional; the defaults do nothing.
class JQTextViewDelegate {
public:
    virtual ~JQTextViewDelegate() = default;
    // The view resigned first responder.
    virtual void editComplete(JQTextView* view) {}
    // After every change of the text (UTF-16 units).
    virtual void currentLength(int64_t length) {}
    // An insertion was refused at the limit, or a change was cut back to it.
    virtual void inputOverflow(JQTextView* view) {}
    // The first change after a cut that needed no cut.
    virtual void inputReturnSpare(JQTextView* view) {}
};

class JQTextView : public UIView, public UITextViewDelegate {
    OBJC_CLASS(JQTextView, UIView)
public:
    static constexpr int64_t kDefaultMaxLength = 300;
    static inline const char* const kDefaultPlaceHolder = "请输入";

    // -initWithFrame:maxLength:placeHolder:edgeInsets: (T: the class to make).
    template <class T = JQTextView>
    static std::shared_ptr<T> create(CGRect frame, int64_t maxLength, std::optional<std::string> placeHolder,
                                     UIEdgeInsets edgeInsets) {
        auto view = std::make_shared<T>(frame);
        view->setUp(maxLength, std::move(placeHolder), edgeInsets);
        return view;
    }
    // -initWithFrame:: maximum 0 and no placeholder, so the defaults apply.
    template <class T = JQTextView>
    static std::shared_ptr<T> create(CGRect frame = CGRectZero) {
        return create<T>(frame, 0, std::nullopt, UIEdgeInsets{});
    }

    explicit JQTextView(CGRect frame);

    // The plain text of the inner text view.
    std::string inputText() const;
    const std::string& placeHolder() const { return placeHolder_; }
    void setPlaceHolder(const std::string& placeHolder);
    int64_t maxLength() const { return maxLength_; }
    void setMaxLength(int64_t maxLength) { maxLength_ = maxLength; }
    UIEdgeInsets edgeInsets() const { return edgeInsets_; }
    void setEdgeInsets(UIEdgeInsets insets) { edgeInsets_ = insets; }
    bool inputOverflow() const { return inputOverflow_; }
    void setInputOverflow(bool v) { inputOverflow_ = v; }
    const std::shared_ptr<UITextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<UILabel>& placeHolderLabel() const { return placeHolderLabel_; }
    std::shared_ptr<JQTextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQTextViewDelegate>& d) { delegate_ = d; }

    // The inner text view resigns, editComplete is sent, then the view's own
    // resign runs and its answer is returned.
    bool resignFirstResponder() override;

    // The inner text view's delegate answers.
    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                       const std::string& text) override;
    void textViewDidChange(UITextView* textView) override;
    void textViewDidEndEditing(UITextView* textView) override;

protected:
    // Makes the inner text view and the placeholder label.
    virtual void loadSubViews();
    // A maximum of 0 or less becomes 300, a missing placeholder "请输入".
    virtual void initProperties();

private:
    void setUp(int64_t maxLength, std::optional<std::string> placeHolder, UIEdgeInsets edgeInsets);

    int64_t maxLength_ = 0;
    std::string placeHolder_;
    bool hasPlaceHolder_ = false;
    UIEdgeInsets edgeInsets_{};
    std::shared_ptr<UITextView> inputTextView_;
    std::shared_ptr<UILabel> placeHolderLabel_;
    std::weak_ptr<JQTextViewDelegate> delegate_;
    bool inputOverflow_ = false;
};
