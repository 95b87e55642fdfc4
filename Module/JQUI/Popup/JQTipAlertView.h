// A small two-button card: a one-line title, a content text of at most two
// lines, a hairline and cancel / confirm buttons. Button taps go to the
// delegate and leave the card on screen; a tap outside the buttons closes it.
// Laid out with constraints; shown through JQAlertContainerView at level 2000.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Views/JQButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class JQTipAlertView;

// Both messages are optional; the defaults do nothing.
class JQTipAlertViewDelegate {
public:
    virtual ~JQTipAlertViewDelegate() = default;
    virtual void tipAlertViewDidTapButton(JQTipAlertView* view) {}
    virtual void tipAlertViewDidTapCancelButton(JQTipAlertView* view) {}
};

class JQTipAlertView : public UIView {
    OBJC_CLASS(JQTipAlertView, UIView)
public:
    // -initWithTitle:content:buttonTitle:cancelTitle:
    static std::shared_ptr<JQTipAlertView> initWithTitleContentButtonTitleCancelTitle(const std::string& title,
                                                                                    const std::string& content,
                                                                                    const std::string& buttonTitle,
                                                                                    const std::string& cancelTitle);
    JQTipAlertView();

    // Sizes the card (screen width - 60 by its fitting height) and shows it.
    void show();
    void hide();

    void sureButtonDidClick(const id& sender);
    void cancelButtonDidClick(const id& sender);
    void layoutSubviews() override;

    std::shared_ptr<JQTipAlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQTipAlertViewDelegate>& d) { delegate_ = d; }
    const std::shared_ptr<UILabel>& tittleLabel() const { return tittleLabel_; }
    const std::shared_ptr<UILabel>& contentLabel() const { return contentLabel_; }
    const std::shared_ptr<JQButton>& sureButton() const { return sureButton_; }
    const std::shared_ptr<JQButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<UIImageView>& line() const { return line_; }
    const std::shared_ptr<UIImageView>& verticalLine() const { return verticalLine_; }

private:
    void setUp(const std::string& title, const std::string& content, const std::string& buttonTitle,
               const std::string& cancelTitle);

    std::shared_ptr<UILabel> tittleLabel_;
    std::shared_ptr<UILabel> contentLabel_;
    std::shared_ptr<JQButton> sureButton_;
    std::shared_ptr<JQButton> cancelButton_;
    std::shared_ptr<UIImageView> line_;
    std::shared_ptr<UIImageView> verticalLine_;
    std::weak_ptr<JQTipAlertViewDelegate> delegate_;
};
