/*
 * Wraps a text view and a placeholder label and holds the input to a maximum length. The inner
 * view reports to this object, which judges an edit before it happens, cuts the text afterwards if
 * needed and passes the outcome to its own delegate. The overflow flag links one change to the
 * next, so that recovery is reported once.
 */
#include "JQUI/Inputs/JQTextView.h"

#include "JQStyle/JQStylePaletteColor.h"
#include "Foundation/NSString.h"

OBJC_REGISTER(JQTextView);

JQTextView::JQTextView(CGRect frame) : UIView(frame) {}

void JQTextView::setUp(int64_t maxLength, std::optional<std::string> placeHolder, UIEdgeInsets edgeInsets) {
    maxLength_ = maxLength;
    edgeInsets_ = edgeInsets;
    // The label must exist before a placeholder is set on it, and the length must be stored before
    // initProperties checks it. The caller's placeholder comes last and overwrites the default,
    // even when it is an empty string.
    loadSubViews();
    initProperties();
    if (placeHolder) setPlaceHolder(*placeHolder);
}

void JQTextView::loadSubViews() {
    inputTextView_ = std::make_shared<UITextView>();
    inputTextView_->setScrollEnabled(true);
    // shared_from_this needs an owning shared_ptr, so this cannot run from the constructor.
    inputTextView_->setDelegate(std::static_pointer_cast<JQTextView>(shared_from_this()));
    inputTextView_->setTextColor(JQStylePaletteColor("gray1"));
    placeHolderLabel_ = std::make_shared<UILabel>();
    placeHolderLabel_->setNumberOfLines(2);
    addSubview(inputTextView_);
    addSubview(placeHolderLabel_);
}

void JQTextView::initProperties() {
    if (maxLength_ <= 0) maxLength_ = kDefaultMaxLength;
    if (!hasPlaceHolder_) setPlaceHolder(kDefaultPlaceHolder);
}

std::string JQTextView::inputText() const { return inputTextView_ ? inputTextView_->text() : std::string(); }

void JQTextView::setPlaceHolder(const std::string& placeHolder) {
    placeHolder_ = placeHolder;
    hasPlaceHolder_ = true;
    if (placeHolderLabel_) placeHolderLabel_->setText(placeHolder);
}

bool JQTextView::resignFirstResponder() {
    // The delegate may drop the last outside reference during editComplete; this one keeps the
    // view alive for the base call.
    auto keep = shared_from_this();
    if (inputTextView_) inputTextView_->resignFirstResponder();
    if (auto d = delegate()) d->editComplete(this);
    return UIView::resignFirstResponder();
}

bool JQTextView::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                                const std::string& text) {
    const uint64_t current = NSStringLength(textView->text());
    // Below the limit an insertion of any length passes, and textViewDidChange cuts the excess. At
    // 300 of 300, replacing 2 units with 2 is allowed, while replacing them with 3 is refused and
    // reported.
    if (current < static_cast<uint64_t>(maxLength_)) return true;
    if (NSStringLength(text) <= range.length) return true;
    if (auto d = delegate()) d->inputOverflow(this);
    return false;
}

void JQTextView::textViewDidChange(UITextView* textView) {
    const std::string text = textView->text();
    placeHolderLabel_->setHidden(!text.empty());
    // Text arrives committed here (the platform's keyboard has no marked
    // text), so an over-long change is cut at once.
    const std::u16string units = NSStringToUTF16(text);
    // With a maximum of 5, a paste that makes 8 units keeps the first 5 and sets the flag; a next
    // change to 4 units clears it and sends inputReturnSpare. A maximum of 0 or less, possible
    // through setMaxLength, cuts nothing here.
    if (maxLength_ > 0 && units.size() > static_cast<uint64_t>(maxLength_)) {
        textView->setText(NSStringFromUTF16(std::u16string_view(units).substr(0, static_cast<size_t>(maxLength_))));
        inputOverflow_ = true;
        if (auto d = delegate()) d->inputOverflow(this);
    } else if (inputOverflow_) {
        inputOverflow_ = false;
        if (auto d = delegate()) d->inputReturnSpare(this);
    }
    // The length is read from the view again because the cut may have made it shorter than the
    // text fetched above.
    if (auto d = delegate()) d->currentLength(static_cast<int64_t>(NSStringLength(textView->text())));
}

void JQTextView::textViewDidEndEditing(UITextView* textView) {
    if (textView->text().empty()) placeHolderLabel_->setHidden(false);
}
