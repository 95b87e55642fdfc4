/*
 * Gives the shared counted text input the look of the feedback form. The factory lets the base
 * build the view, then applies the styled placeholder and shortens the inner input to make room
 * for the counter. Placeholder and preset text are written as attributed strings, which take their
 * font from the view at that moment, so fonts have to be set first.
 */
#include "QVFeedback/Classes/QVFeedbackTextView.h"

#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "UIKit/KVLayout.h"

OBJC_REGISTER(QVFeedbackTextView);

namespace {

NSAttributes spacedAttributes(const UIFont& font, const std::string& colorCode) {
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 3;
    NSAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = JQStylePaletteColor(colorCode);
    attributes.paragraphStyle = paragraph;
    return attributes;
}

}  // namespace

std::shared_ptr<QVFeedbackTextView> QVFeedbackTextView::create(CGRect frame, int64_t maxLength,
                                                               const std::string& placeHolder, UIEdgeInsets edgeInsets) {
    auto view = JQTextView::create<QVFeedbackTextView>(frame, maxLength, placeHolder, edgeInsets);
    view->setPlaceHolder(placeHolder);
    // The text above, the counter's strip below it.
    UIView* input = view.get();
    // The input is 36 points shorter than this view: at a height of 271 it gets 235.
    KVLayout::make(view->inputTextView(), [&](KVConstraintMaker& m) {
        m.left.equalTo(KVLayout::left(input));
        m.top.equalTo(KVLayout::top(input));
        m.width.equalTo(KVLayout::width(input));
        m.height.equalTo(KVLayout::height(input)).offset(-36);
    });
    view->inputTextView()->setContentInset(edgeInsets);
    return view;
}

void QVFeedbackTextView::initProperties() {
    JQTextView::initProperties();
    // Replaces only a zero or negative maximum; a positive one from the caller stays.
    if (maxLength() <= 0) setMaxLength(kDefaultMaxLength);
    const auto style = JQStyleConfiguration::sharedInstance();
    inputTextView()->setScrollEnabled(true);
    inputTextView()->setTextColor(JQStylePaletteColor(style->black()));
    inputTextView()->setFont(UIFont::systemFontOfSize(14));
    placeHolderLabel()->setFont(UIFont::systemFontOfSize(14));
    placeHolderLabel()->setTextColor(JQStylePaletteColor(style->gray2()));
}

void QVFeedbackTextView::layoutSubviews() {
    // The base lays out first, so the placeholder frame set below is the one that stands.
    JQTextView::layoutSubviews();
    const CGSize fits = placeHolderLabel()->sizeThatFits(bounds().size);
    placeHolderLabel()->setFrame(CGRectMake(5, 8, fits.width, fits.height));
}

void QVFeedbackTextView::setPlaceHolder(const std::string& placeHolder) {
    JQTextView::setPlaceHolder(placeHolder);
    placeHolderLabel()->setAttributedText(NSAttributedString(
        placeHolder, spacedAttributes(placeHolderLabel()->font(), JQStyleConfiguration::sharedInstance()->gray2())));
}

void QVFeedbackTextView::setText(const std::string& text) {
    // Writes straight to the inner input, in gray1, unlike the black set for it in
    // initProperties().
    inputTextView()->setAttributedText(NSAttributedString(
        text, spacedAttributes(inputTextView()->font(), JQStyleConfiguration::sharedInstance()->gray1())));
}
