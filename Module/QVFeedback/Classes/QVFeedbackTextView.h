// The feedback form's text input: the counted input of the app with the
// form's look (black 14-point text, a grey placeholder with 3 points of
// line spacing) and a strip of 36 points under the text for the counter.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Inputs/JQTextView.h"

class QVFeedbackTextView : public JQTextView {
    OBJC_CLASS(QVFeedbackTextView, JQTextView)
public:
    // -initWithFrame:maxLength:placeHolder:edgeInsets:.
    static std::shared_ptr<QVFeedbackTextView> create(CGRect frame, int64_t maxLength, const std::string& placeHolder,
                                                      UIEdgeInsets edgeInsets);
    explicit QVFeedbackTextView(CGRect frame) : JQTextView(frame) {}

    void layoutSubviews() override;
    // The base's work, then the placeholder as grey text with line spacing 3.
    void setPlaceHolder(const std::string& placeHolder);
    // Shows the text with the input's font, line spacing 3, in light grey.
    void setText(const std::string& text);

protected:
    void initProperties() override;
};
