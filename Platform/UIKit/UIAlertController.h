// Alerts and action sheets: a controller presented modally over the screen
// that shows a title, a message, optional text fields and one button per
// action on a card over a dimmed background.
//
// An alert's card sits in the middle of the screen; an action sheet's at the
// bottom, with its cancel action on a card of its own below. The cancel
// action is always listed last, whatever order the actions were added in
// (actions() keeps that order). A tapped action dismisses the controller
// (animated) and then runs its handler, once; further taps while it goes
// are ignored. The controller's view has the card as its only subview, so
// a tint set on the view's subviews reaches every button whose action has
// no colour of its own.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/UIAlertAction.h"
#include "UIKit/UIViewController.h"

class UIButton;
class UILabel;
class UITextField;

enum class UIAlertControllerStyle { ActionSheet = 0, Alert = 1 };

class UIAlertController : public UIViewController {
    OBJC_CLASS(UIAlertController, UIViewController)
public:
    UIAlertController();
    static std::shared_ptr<UIAlertController> alertControllerWithTitle(std::optional<std::string> title,
                                                                       std::optional<std::string> message,
                                                                       UIAlertControllerStyle preferredStyle);

    UIAlertControllerStyle preferredStyle() const { return style_; }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message);
    void setTitle(std::string title) override;

    // A second cancel action raises NSInternalInconsistencyException, as
    // does a text field on an action sheet.
    void addAction(const std::shared_ptr<UIAlertAction>& action);
    const std::vector<std::shared_ptr<UIAlertAction>>& actions() const { return actions_; }
    // Alerts only: a text field below the message, handed to the
    // configuration handler before it is shown.
    void addTextFieldWithConfigurationHandler(const std::function<void(UITextField& textField)>& configurationHandler = {});
    const std::vector<std::shared_ptr<UITextField>>& textFields() const { return textFields_; }

    // The card and its parts, as they are on screen (once the view is loaded).
    const std::shared_ptr<UIView>& kvCardView() const { return card_; }
    std::shared_ptr<UILabel> kvTitleLabel() const { return titleLabel_; }
    std::shared_ptr<UILabel> kvMessageLabel() const { return messageLabel_; }
    // One button per action, in the order they are listed.
    std::vector<std::shared_ptr<UIButton>> kvActionButtons() const;
    // The actions in the order they are listed on screen.
    std::vector<std::shared_ptr<UIAlertAction>> kvListedActions() const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    // Builds the card again from the title, message, fields and actions.
    void rebuildCard();
    void layoutCard();
    void actionTapped(const std::shared_ptr<UIAlertAction>& action);

    UIAlertControllerStyle style_ = UIAlertControllerStyle::Alert;
    std::optional<std::string> message_;
    std::vector<std::shared_ptr<UIAlertAction>> actions_;
    std::vector<std::shared_ptr<UITextField>> textFields_;
    bool dismissing_ = false;

    // The view's only subview: an alert's card, or the frame around an
    // action sheet's card and its cancel card.
    std::shared_ptr<UIView> card_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> messageLabel_;
    std::vector<std::pair<std::shared_ptr<UIAlertAction>, std::shared_ptr<UIButton>>> buttons_;
    CGSize cardSize_{};
};
