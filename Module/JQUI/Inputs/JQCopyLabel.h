// A label that offers a "复制" (copy) command in the shared edit menu on a
// long press. What it copies is its delegate's text when the delegate gives
// one, else its own text.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UILabel.h"
#include "UIKit/UILongPressGestureRecognizer.h"

// The delegate's one optional message: the text to copy in place of the
// label's (nullopt: the delegate does not answer, the label's text is used).
class JQCopyLabelCopying {
public:
    virtual ~JQCopyLabelCopying() = default;
    virtual std::optional<std::string> textWillBeCopied() { return std::nullopt; }
};

class JQCopyLabel : public UILabel {
    OBJC_CLASS(JQCopyLabel, UILabel)
public:
    static inline const char* const kCopyTitle = "复制";
    static inline const char* const kCopyAction = "jq_labelCopy:";

    // -init: interaction on, the long press attached, the menu's hiding
    // observed. Only this initialiser makes the label copyable.
    static std::shared_ptr<JQCopyLabel> create();
    // A plain label (-initWithFrame:): no long press.
    explicit JQCopyLabel(CGRect frame = CGRectZero);
    // Drops the observation and empties the shared menu's items.
    ~JQCopyLabel() override;

    std::shared_ptr<JQCopyLabelCopying> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQCopyLabelCopying>& d) { delegate_ = d; }
    // The long-press recogniser (nullptr for a label not made by create()).
    const std::shared_ptr<UILongPressGestureRecognizer>& touch() const { return touch_; }

    bool canBecomeFirstResponder() const override { return true; }
    // Of all edit actions only "jq_labelCopy:".
    bool canPerformAction(const SEL& action, const id& sender) const override;

    // The copy action: the general pasteboard gets the text to copy.
    void jq_labelCopy(const id& sender);
    // Empties the shared menu's items (sent when the menu has hidden).
    void jq_menuDidHide();

private:
    void longPressed(UIGestureRecognizer& recognizer);

    std::weak_ptr<JQCopyLabelCopying> delegate_;
    std::shared_ptr<UILongPressGestureRecognizer> touch_;
    id hideObservation_;
};
