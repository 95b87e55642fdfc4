/*
 * Builds an input box from a text view and a placeholder label and enforces a length limit in two
 * stages. The text view reports to this object as its delegate: a proposed edit is first accepted
 * or refused, then the resulting text is measured and cut if it is still too long. The placeholder
 * shows only while the text is empty, and the outer delegate hears of overflow, recovery and the
 * current length.
 */
#include "QVAddressManager/Widgets/QVMaxLengthTextView.h"

#include "Foundation/NSString.h"
#include "Graphics/UIFont.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVAddressManager/Widgets/QVTextLength.h"

OBJC_REGISTER(QVMaxLengthTextView);

std::shared_ptr<QVMaxLengthTextView> QVMaxLengthTextView::create(CGRect frame, int64_t maxLength,
                                                                 const std::optional<std::string>& placeHolder,
                                                                 UIEdgeInsets edgeInsets) {
    auto view = std::make_shared<QVMaxLengthTextView>();
    view->setFrame(frame);
    view->maxLength_ = maxLength;
    view->edgeInsets_ = edgeInsets;
    view->inputTextView_ = std::make_shared<AutoResizingTextView>();
    view->inputTextView_->minHeight = 20;
    view->inputTextView_->maxHeight = 200;
    view->inputTextView_->setScrollEnabled(true);
    view->inputTextView_->setTextColor(JQStylePaletteColor("gray1"));
    view->inputTextView_->setDelegate(view);
    view->addSubview(view->inputTextView_);
    view->placeHolderLabel_ = std::make_shared<UILabel>();
    view->placeHolderLabel_->setNumberOfLines(2);
    view->addSubview(view->placeHolderLabel_);
    // Zero and negative limits become 300 here, so the short overload, which passes 0, gets that
    // default.
    if (view->maxLength_ <= 0) view->maxLength_ = kDefaultMaxLength;
    view->setPlaceHolder(placeHolder);
    return view;
}

void QVMaxLengthTextView::setPlaceHolder(const std::optional<std::string>& placeHolder) {
    placeHolder_ = placeHolder.value_or("");
    placeHolderLabel_->setText(placeHolder_);
}

void QVMaxLengthTextView::setInputText(const std::string& text) {
    inputTextView_->setText(text);
    // UIKit sends no change callback for text set in code, so the label and the height are brought
    // up to date by hand.
    placeHolderLabel_->setHidden(!text.empty());
    inputTextView_->contentSizeMayHaveChanged();
}

void QVMaxLengthTextView::layoutSubviews() {
    UIView::layoutSubviews();
    inputTextView_->setFrame(bounds());
    placeHolderLabel_->setFrame(CGRectMake(7, 6, bounds().size.width - 4, 18));
}

void QVMaxLengthTextView::showExceedToast() {
    if (auto view = toShowToastView(); view && !exceedToast_.empty()) showToastWithText(view, exceedToast_);
}

void QVMaxLengthTextView::textViewDidChange(UITextView* textView) {
    const std::string text = inputTextView_->text();
    placeHolderLabel_->setHidden(!text.empty());
    if (maxLength_ >= 1 && NSStringLength(text) > static_cast<size_t>(maxLength_)) {
        // The flag remembers that a cut took place, so the next change that fits sends
        // inputReturnSpare once and later ones stay silent.
        inputOverflow_ = true;
        inputTextView_->setText(QVTextCutToLength(text, static_cast<size_t>(maxLength_)));
        showExceedToast();
        if (auto d = delegate()) d->inputOverflow(this);
    } else if (inputOverflow_) {
        inputOverflow_ = false;
        if (auto d = delegate()) d->inputReturnSpare(this);
    }
    inputTextView_->contentSizeMayHaveChanged();
    if (auto d = delegate()) d->currentLength(NSStringLength(inputTextView_->text()));
}

bool QVMaxLengthTextView::textViewShouldChangeTextInRangeReplacementText(UITextView*, NSRange range,
                                                                         const std::string& text) {
    // Only growth is refused: with a limit of 300 and 300 units present, swapping 2 selected units
    // for 1 passes, and so does deletion. At 299 units a paste of 5 passes too, and
    // textViewDidChange cuts the 304 back.
    if (static_cast<int64_t>(NSStringLength(inputTextView_->text())) >= maxLength_ &&
        NSStringLength(text) > range.length) {
        if (auto d = delegate()) d->inputOverflow(this);
        showExceedToast();
        return false;
    }
    return true;
}

void QVMaxLengthTextView::textViewDidEndEditing(UITextView*) {
    if (inputTextView_->text().empty()) placeHolderLabel_->setHidden(false);
}

bool QVMaxLengthTextView::resignFirstResponder() {
    inputTextView_->resignFirstResponder();
    if (auto d = delegate()) d->editComplete(this);
    return UIView::resignFirstResponder();
}
