// The text view of the multi-line input: reports its content height, kept
// between a minimum and a maximum, whenever that height changes, so the row
// around it can grow.
#pragma once

#include <functional>

#include "UIKit/UITextView.h"

class AutoResizingTextView : public UITextView {
    OBJC_CLASS(AutoResizingTextView, UITextView)
public:
    using UITextView::UITextView;

    CGFloat minHeight = 0;  // 0: no bound
    CGFloat maxHeight = 0;
    std::function<void(CGFloat height)> onContentSizeChanged;

    // The content size with its height held between the bounds.
    CGSize toSize() const;
    CGSize intrinsicContentSize() const override { return toSize(); }
    UIEdgeInsets contentInset() const { return UIEdgeInsetsZero; }
    // Reports toSize's height when the content size changed since the last
    // report; called after every text change and layout pass.
    void contentSizeMayHaveChanged();

    void layoutSubviews() override;

private:
    CGSize reported_{-1, -1};
};
