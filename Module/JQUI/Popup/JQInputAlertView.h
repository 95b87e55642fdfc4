// A modal alert that asks for free text: a title, a bordered box that grows
// with what is typed, and cancel / enter buttons. Shown through
// JQAlertContainerView at level 2000; opens the keyboard at once, keeps
// itself 15 points above the keyboard, cuts the text to maxInputLength
// (UTF-16 units) and hands it to enterBlock. Order of use: create, set the
// title, hint, limit and callbacks, show.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITextView.h"
#include "UIKit/UIView.h"

class JQInputAlertView : public UIView, public UITextViewDelegate {
    OBJC_CLASS(JQInputAlertView, UIView)
public:
    using CancelBlock = std::function<void()>;
    using EnterBlock = std::function<void(const std::string& text)>;

    // -initWithFrame: (the frame is replaced by the default one).
    static std::shared_ptr<JQInputAlertView> initWithFrame(CGRect frame);
    // -initWithTitle:enterBlock:cancelBlock: (the title goes straight into the
    // title label; the title field stays empty).
    static std::shared_ptr<JQInputAlertView> initWithTitleEnterBlockCancelBlock(const std::string& title,
                                                                               EnterBlock enterBlock,
                                                                               CancelBlock cancelBlock);
    JQInputAlertView();
    ~JQInputAlertView() override;

    // Puts the alert on screen and opens the keyboard.
    void show();
    // Clears the text, resets the enter button and takes the alert away.
    void dismiss();

    void cancelButtonClicked();
    void enterButtonClicked();
    void textViewDidChange(UITextView* textView) override;
    void keyboardWillShow(const NSNotification& notification);
    void layoutSubviews() override;

    // ---------------------------------------------------------------- fields
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::optional<std::string>& enterTitle() const { return enterTitle_; }
    void setEnterTitle(std::optional<std::string> title);
    const std::optional<std::string>& cancelTitle() const { return cancelTitle_; }
    void setCancelTitle(std::optional<std::string> title);
    const std::optional<std::string>& content() const { return content_; }
    void setContent(std::optional<std::string> content);
    const std::optional<std::string>& inputHint() const { return inputHint_; }
    void setInputHint(std::optional<std::string> hint);
    uint64_t maxInputLength() const { return maxInputLength_; }
    void setMaxInputLength(uint64_t length) { maxInputLength_ = length; }
    bool emptyEnterButtonEnable() const { return emptyEnterButtonEnable_; }
    void setEmptyEnterButtonEnable(bool enable);
    double textViewHeight() const { return textViewHeight_; }
    void setTextViewHeight(double height) { textViewHeight_ = height; }
    const CancelBlock& cancelBlock() const { return cancelBlock_; }
    void setCancelBlock(CancelBlock b) { cancelBlock_ = std::move(b); }
    const EnterBlock& enterBlock() const { return enterBlock_; }
    void setEnterBlock(EnterBlock b) { enterBlock_ = std::move(b); }

    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UIScrollView>& textViewContainer();
    const std::shared_ptr<UILabel>& placeholderLabel();
    const std::shared_ptr<UITextView>& textView();
    const std::shared_ptr<UIButton>& cancelButton();
    const std::shared_ptr<UIButton>& enterButton();
    const std::shared_ptr<UIView>& horizonLine();
    const std::shared_ptr<UIView>& verticalLine();

private:
    void setUp();

    std::optional<std::string> title_;
    std::optional<std::string> enterTitle_;
    std::optional<std::string> cancelTitle_;
    std::optional<std::string> content_;
    std::optional<std::string> inputHint_;
    uint64_t maxInputLength_ = std::numeric_limits<uint64_t>::max();
    bool emptyEnterButtonEnable_ = true;
    double textViewHeight_ = 0;
    CancelBlock cancelBlock_;
    EnterBlock enterBlock_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIScrollView> textViewContainer_;
    std::shared_ptr<UILabel> placeholderLabel_;
    std::shared_ptr<UITextView> textView_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UIButton> enterButton_;
    std::shared_ptr<UIView> horizonLine_;
    std::shared_ptr<UIView> verticalLine_;
};
