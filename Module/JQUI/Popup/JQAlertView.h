// The system's modal alert: a white card of fixed width with an optional
// one-line title, a message that scrolls when too tall, and a bar of one or
// two buttons (cancel left, enter right). Taps go to callbacks given at
// creation (callBackType 1) or to a delegate (0); then the alert takes itself
// off the screen unless dontCallDefaultDismissWhenClick is set. Shown through
// JQAlertContainerView at level 2000. Laid out with frames: the size is
// computed at creation (and when the message changes).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Views/JQButton.h"
#include "Graphics/NSAttributedString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UIView.h"

// Ties an alert's text, its buttons and the route of its answer together. A static creator returns
// a shared alert in callback or delegate mode; the caller may adjust it and then calls show or
// showWithLevel. A click is answered through a stored callback, which gets the alert by reference,
// or through the delegate, which gets a plain pointer. The alert owns its subviews and callbacks
// but holds its container and delegate weakly, so either can go away while the alert lives on.
class JQAlertView;
class JQAlertContainerView;

// Both messages are optional; the defaults do nothing.
class JQAlertViewDelegate {
public:
    // Virtual, so that an implementer can be destroyed through a pointer to this interface.
    virtual ~JQAlertViewDelegate() = default;
    // The pointer passes no ownership; a delegate that wants the alert later must hold its own
    // shared_ptr or weak_ptr.
    virtual void cancelClicked(JQAlertView* alert) {}
    virtual void enterClicked(JQAlertView* alert) {}
};

using JQAlertViewBlock = std::function<void(JQAlertView& alert)>;
using OptString = std::optional<std::string>;

class JQAlertView : public UIView {
    OBJC_CLASS(JQAlertView, UIView)
public:
    // ---------------------------------------------------------------- creation
    // Callback mode (callBackType 1).
    static std::shared_ptr<JQAlertView> initWithTitleNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        OptString title, OptString noticeInfo, OptString cancelTitle, JQAlertViewBlock cancelBlock,
        OptString enterTitle, JQAlertViewBlock enterBlock);
    // The message is centred afterwards whatever noticeInfoCenter says.
    static std::shared_ptr<JQAlertView> initWithTitleNoticeInfoNoticeInfoCenterCancelTitleCanceBlockEnterTitleEnterBlock(
        OptString title, OptString noticeInfo, bool noticeInfoCenter, OptString cancelTitle,
        JQAlertViewBlock cancelBlock, OptString enterTitle, JQAlertViewBlock enterBlock);
    // Without a title parameter; the order is still cancel first, then enter, each text followed
    // by its callback.
    static std::shared_ptr<JQAlertView> initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        OptString noticeInfo, OptString cancelTitle, JQAlertViewBlock cancelBlock, OptString enterTitle,
        JQAlertViewBlock enterBlock);
    // Takes no enter text or callback, so the only answer it sets up is cancel.
    static std::shared_ptr<JQAlertView> initWithNoticeInfoCancelTitleCanceBlock(OptString noticeInfo,
                                                                              OptString cancelTitle,
                                                                              JQAlertViewBlock cancelBlock);
    static std::shared_ptr<JQAlertView> initWithNoticeInfoEnterTitleEnterBlock(OptString noticeInfo,
                                                                             OptString enterTitle,
                                                                             JQAlertViewBlock enterBlock);
    // Delegate mode (callBackType 0).
    static std::shared_ptr<JQAlertView> initWithTitleNoticeInfoCancelTitleEnterTitle(OptString title,
                                                                                   OptString noticeInfo,
                                                                                   OptString cancelTitle,
                                                                                   OptString enterTitle);
    // Takes the same four texts as the creator above but with enter before cancel. All are
    // OptString, so a swapped pair compiles without complaint and ends up on the wrong buttons.
    static std::shared_ptr<JQAlertView> initWithTitleNoticeInfoEnterTitleCancelTitle(OptString title,
                                                                                   OptString noticeInfo,
                                                                                   OptString enterTitle,
                                                                                   OptString cancelTitle);
    static std::shared_ptr<JQAlertView> initWithTitleNoticeInfoEnterTitle(OptString title, OptString noticeInfo,
                                                                        OptString enterTitle);
    static std::shared_ptr<JQAlertView> initWithNoticeInfoCancelTitleEnterTitle(OptString noticeInfo,
                                                                              OptString cancelTitle,
                                                                              OptString enterTitle);
    static std::shared_ptr<JQAlertView> initWithNoticeInfoCancelTitle(OptString noticeInfo, OptString cancelTitle);
    // Has the same parameter types as the cancel form above; only the function name decides which
    // button gets the text.
    static std::shared_ptr<JQAlertView> initWithNoticeInfoEnterTitle(OptString noticeInfo, OptString enterTitle);

    // Leaves the fields at their defaults: no texts, no callbacks and callBackType 0. The static
    // creators are the way to a filled alert.
    JQAlertView();
    ~JQAlertView() override;

    // ---------------------------------------------------------------- showing
    // At level 2000; showWithLevel at the caller's level. A refused show
    // leaves superWindow empty.
    void show();
    void showWithLevel(double level);
    // Removes the container (with the alert and the close button) at once;
    // no callback runs.
    void dismiss();

    // ---------------------------------------------------------------- message changes
    void resetNoticeInfoForLogin(const NSAttributedString& text);
    void resetNoticeInfoWithAttribute(const NSAttributedString& text);
    void resetNoticeInfoWithAttributeRefitFrame(const NSAttributedString& text);
    // Not a plain store like the inline setters below: it is defined out of line, next to the
    // calls that change the message.
    void setTextAlignment(NSTextAlignment alignment);
    void setParagraphSpacing(double spacing);
    // The enter button's normal title colour, at once (the next layout pass
    // may override it; enterBtnFinalColor is not overridden).
    void setEnterTextColor(const UIColor& color);

    // ---------------------------------------------------------------- button actions
    void cancelButtonClicked();
    void enterButtonClicked();
    void closeButtonClicked();

    void layoutSubviews() override;

    // ---------------------------------------------------------------- fields
    const std::shared_ptr<UIScrollView>& noticeInfoContainerScrollView();
    // These view accessors return a reference to the alert's own pointer. Copy the shared_ptr to
    // keep a view beyond the alert's life. They are not const, so a const alert cannot hand out
    // its views.
    const std::shared_ptr<UILabel>& titleLabel();
    const std::shared_ptr<UIView>& horizonLine();
    const std::shared_ptr<UIView>& verticalLine();
    const std::shared_ptr<JQButton>& closeBtn();
    const std::shared_ptr<UIButton>& enterButton();
    const std::shared_ptr<UIButton>& cancelButton();
    const std::shared_ptr<UILabel>& noticeInfoLabel();

    const OptString& title() const { return title_; }
    // Only stores the value; no label, button or size is touched here. The same holds for the
    // message, enter and cancel texts below.
    void setTitle(OptString v) { title_ = std::move(v); }
    const OptString& noticeInfo() const { return noticeInfo_; }
    void setNoticeInfo(OptString v) { noticeInfo_ = std::move(v); }
    const OptString& enterTitle() const { return enterTitle_; }
    void setEnterTitle(OptString v) { enterTitle_ = std::move(v); }
    const OptString& cancelTitle() const { return cancelTitle_; }
    void setCancelTitle(OptString v) { cancelTitle_ = std::move(v); }
    uint64_t callBackType() const { return callBackType_; }
    // Takes any number unchecked; 0 and 1 are the values with a meaning. When switching to 1, set
    // the callbacks too, and for 0 set the delegate.
    void setCallBackType(uint64_t v) { callBackType_ = v; }
    const JQAlertViewBlock& enterBlock() const { return enterBlock_; }
    void setEnterBlock(JQAlertViewBlock b) { enterBlock_ = std::move(b); }
    const JQAlertViewBlock& cancelBlock() const { return cancelBlock_; }
    void setCancelBlock(JQAlertViewBlock b) { cancelBlock_ = std::move(b); }
    // Returns null before a show, after a refused one, and once the container has been destroyed.
    std::shared_ptr<JQAlertContainerView> superWindow() const { return superWindow_.lock(); }
    std::shared_ptr<JQAlertViewDelegate> delegate() const { return delegate_.lock(); }
    // Does not keep the delegate alive. If the caller passes a shared_ptr that is the sole owner
    // and then drops it, delegate() returns null from then on.
    void setDelegate(const std::shared_ptr<JQAlertViewDelegate>& d) { delegate_ = d; }
    int64_t key() const { return key_; }
    void setKey(int64_t v) { key_ = v; }
    NSTextAlignment textAlignment() const { return textAlignment_; }
    double paragraphSpacing() const { return paragraphSpacing_; }
    bool dontCallDefaultDismissWhenClick() const { return dontCallDefaultDismissWhenClick_; }
    // With true, whoever handles the click must call dismiss() when the alert should go.
    void setDontCallDefaultDismissWhenClick(bool v) { dontCallDefaultDismissWhenClick_ = v; }
    const std::map<std::string, std::any>& info() const { return info_; }
    // Replaces the whole map instead of merging. Values come back through std::any_cast with the
    // exact stored type: one stored from the literal "a" is a const char*, so a cast to
    // std::string fails.
    void setInfo(std::map<std::string, std::any> v) { info_ = std::move(v); }
    const std::optional<UIColor>& enterBtnFinalColor() const { return enterBtnFinalColor_; }
    // Asks for a layout pass instead of colouring the button here, so the change shows after that
    // pass. An empty optional removes the stored colour.
    void setEnterBtnFinalColor(std::optional<UIColor> c) { enterBtnFinalColor_ = std::move(c); setNeedsLayout(); }

private:
    // Takes the mode together with the texts and callbacks that the public creators accept between
    // them. Alignment is not among its parameters, so centring the message has to happen outside
    // it. storeTitle is separate from title, because an empty optional is itself a legal title
    // argument.
    static std::shared_ptr<JQAlertView> make(uint64_t callBackType, bool storeTitle, OptString title,
                                             OptString noticeInfo, OptString cancelTitle,
                                             JQAlertViewBlock cancelBlock, OptString enterTitle,
                                             JQAlertViewBlock enterBlock);
    void loadSubviews();
    void initSelfFrame();
    bool hasTitle() const;
    bool labelHasText();
    // The message label's text rebuilt with line spacing 4.5 and `alignment`.
    void rebuildMessage(NSTextAlignment alignment, std::optional<double> paragraphSpacing);
    void showAtLevel(double level, bool defaultCall);

    // Owning pointers: a subview taken out of the view tree still lives as long as the alert.
    std::shared_ptr<UIScrollView> noticeInfoContainerScrollView_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIView> horizonLine_;
    std::shared_ptr<UIView> verticalLine_;
    // An empty optional means no text was given, which differs from a given but empty string.
    OptString title_;
    OptString noticeInfo_;
    OptString enterTitle_;
    OptString cancelTitle_;
    // Zero is delegate mode, so an alert made with the bare constructor is not in callback mode
    // even if blocks are set later.
    uint64_t callBackType_ = 0;
    // Kept until replaced or until the alert dies. A block that captures a shared_ptr to its own
    // alert forms a cycle and neither is freed; use the reference passed to the block, or capture
    // a weak_ptr.
    JQAlertViewBlock enterBlock_;
    JQAlertViewBlock cancelBlock_;
    // Weak because the container holds the alert as part of its view tree; an owning pointer back
    // would keep both alive.
    std::weak_ptr<JQAlertContainerView> superWindow_;
    std::weak_ptr<JQAlertViewDelegate> delegate_;
    int64_t key_ = 0;
    // Natural alignment follows the writing direction of the text's language.
    NSTextAlignment textAlignment_ = NSTextAlignmentNatural;
    std::shared_ptr<JQButton> closeBtn_;
    std::shared_ptr<UIButton> enterButton_;
    std::shared_ptr<UIButton> cancelButton_;
    std::shared_ptr<UILabel> noticeInfoLabel_;
    double paragraphSpacing_ = 0;
    bool dontCallDefaultDismissWhenClick_ = false;
    std::map<std::string, std::any> info_;
    // Empty means there is no final colour to apply to the enter button.
    std::optional<UIColor> enterBtnFinalColor_;
};
