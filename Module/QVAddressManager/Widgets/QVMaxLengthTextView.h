// The multi-line input of the detail address: a growing text view with a
// placeholder and a maximum length in UTF-16 units. Pasted text over the
// limit is cut back to it (on a character boundary), typing at the limit is
// refused; both show the over-limit toast and tell the delegate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "QVAddressManager/Widgets/AutoResizingTextView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVMaxLengthTextView;

class QVMaxLengthTextViewDelegate {
public:
    virtual ~QVMaxLengthTextViewDelegate() = default;
    virtual void inputOverflow(QVMaxLengthTextView* view) {}
    virtual void inputReturnSpare(QVMaxLengthTextView* view) {}
    virtual void currentLength(unsigned long length) {}
    virtual void editComplete(QVMaxLengthTextView* view) {}
};

class QVMaxLengthTextView : public UIView, public UITextViewDelegate {
    OBJC_CLASS(QVMaxLengthTextView, UIView)
public:
    static constexpr int64_t kDefaultMaxLength = 300;

    // Made with std::make_shared then create(): the text view's delegate is
    // this view.
    static std::shared_ptr<QVMaxLengthTextView> create(CGRect frame, int64_t maxLength,
                                                       const std::optional<std::string>& placeHolder,
                                                       UIEdgeInsets edgeInsets);
    static std::shared_ptr<QVMaxLengthTextView> create(CGRect frame) {
        return create(frame, 0, std::nullopt, UIEdgeInsetsZero);
    }

    int64_t maxLength() const { return maxLength_; }
    void setMaxLength(int64_t v) { maxLength_ = v; }
    const std::string& placeHolder() const { return placeHolder_; }
    void setPlaceHolder(const std::optional<std::string>& placeHolder);
    const std::string& exceedToast() const { return exceedToast_; }
    void setExceedToast(std::string t) { exceedToast_ = std::move(t); }
    std::shared_ptr<UIView> toShowToastView() const { return toShowToastView_.lock(); }
    void setToShowToastView(const std::shared_ptr<UIView>& v) { toShowToastView_ = v; }
    std::shared_ptr<QVMaxLengthTextViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<QVMaxLengthTextViewDelegate>& d) { delegate_ = d; }
    UIEdgeInsets edgeInsets() const { return edgeInsets_; }
    bool inputOverflow() const { return inputOverflow_; }

    const std::shared_ptr<AutoResizingTextView>& inputTextView() const { return inputTextView_; }
    const std::shared_ptr<UILabel>& placeHolderLabel() const { return placeHolderLabel_; }
    std::string inputText() const { return inputTextView_->text(); }
    // The limit is not applied to text set here.
    void setInputText(const std::string& text);
    bool resignFirstResponder() override;

    void layoutSubviews() override;

    // UITextViewDelegate
    void textViewDidChange(UITextView* textView) override;
    bool textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                        const std::string& text) override;
    void textViewDidEndEditing(UITextView* textView) override;

private:
    void showExceedToast();

    int64_t maxLength_ = 0;
    std::string placeHolder_;
    std::string exceedToast_;
    std::weak_ptr<UIView> toShowToastView_;
    std::weak_ptr<QVMaxLengthTextViewDelegate> delegate_;
    UIEdgeInsets edgeInsets_{};
    bool inputOverflow_ = false;
    std::shared_ptr<AutoResizingTextView> inputTextView_;
    std::shared_ptr<UILabel> placeHolderLabel_;
};
