/*
 * Builds an alert or action sheet as a card of labels, text fields and buttons over a dimmed
 * full-screen view, and runs the chosen action's handler. Content changes made before the view
 * loads are just stored; loadView then builds the card, and later changes rebuild it. rebuildCard
 * works out the card's size and layoutCard its position, so a layout pass can move the card
 * without building it again. A tap goes from the button to actionTapped, which dismisses the alert
 * first and calls the handler on completion.
 */
#include "UIKit/UIAlertController.h"

#include <algorithm>
#include <cmath>

#include "Graphics/UIFont.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIKitInternal.h"
#include "UIKit/UITextField.h"

OBJC_REGISTER(UIAlertController);

namespace {

constexpr CGFloat kAlertWidth = 270;
constexpr CGFloat kAlertButtonHeight = 44;
constexpr CGFloat kSheetButtonHeight = 57;
constexpr CGFloat kSheetMargin = 8;
constexpr CGFloat kHeaderInset = 16;
constexpr CGFloat kFieldHeight = 28;

const char* const kNSInternalInconsistencyException = "NSInternalInconsistencyException";

UIColor cardColour() { return UIColor::colorWithWhite(0.97, 1); }
UIColor separatorColour() { return UIColor::colorWithRed(60 / 255.0, 60 / 255.0, 67 / 255.0, 0.29); }

std::shared_ptr<UIView> makeCard(CGFloat cornerRadius) {
    auto card = std::make_shared<UIView>();
    card->setBackgroundColor(cardColour());
    card->layer()->setCornerRadius(cornerRadius);
    // Clipping cuts the square corners of buttons and separators to the card's rounded outline.
    card->setClipsToBounds(true);
    return card;
}

std::shared_ptr<UIView> makeSeparator(CGRect frame) {
    auto line = std::make_shared<UIView>(frame);
    line->setBackgroundColor(separatorColour());
    return line;
}

// A centred multi-line label of the width, at y; answers its height.
CGFloat placeLabel(const std::shared_ptr<UILabel>& label, const UIFont& font, CGFloat y, CGFloat width) {
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setTextAlignment(NSTextAlignmentCenter);
    // The unlimited height lets the text wrap as far as it needs, and rounding up keeps a fraction
    // of a point from being cut off: 40.3 becomes 41.
    const CGFloat height = std::ceil(label->sizeThatFits(CGSizeMake(width, CGFLOAT_MAX)).height);
    label->setFrame(CGRectMake(kHeaderInset, y, width, height));
    return height;
}

}  // namespace

UIAlertController::UIAlertController() {
    // The alert covers the screen without taking its presenter off it.
    setModalPresentationStyle(UIModalPresentationStyle::Custom);
}

std::shared_ptr<UIAlertController> UIAlertController::alertControllerWithTitle(std::optional<std::string> title,
                                                                               std::optional<std::string> message,
                                                                               UIAlertControllerStyle preferredStyle) {
    auto alert = std::make_shared<UIAlertController>();
    alert->style_ = preferredStyle;
    // The qualified call goes past this class's own setTitle. A missing title is stored as an
    // empty string, which rebuildCard treats as no title.
    alert->UIViewController::setTitle(title.value_or(""));
    alert->message_ = std::move(message);
    return alert;
}

void UIAlertController::setTitle(std::string title) {
    UIViewController::setTitle(std::move(title));
    if (isViewLoaded()) rebuildCard();
}

void UIAlertController::setMessage(std::optional<std::string> message) {
    message_ = std::move(message);
    if (isViewLoaded()) rebuildCard();
}

void UIAlertController::addAction(const std::shared_ptr<UIAlertAction>& action) {
    if (!action) return;
    // The check comes before the action is stored, so a refused second cancel action leaves the
    // list as it was.
    if (action->style() == UIAlertActionStyle::Cancel &&
        std::any_of(actions_.begin(), actions_.end(),
                    [](const auto& a) { return a->style() == UIAlertActionStyle::Cancel; })) {
        throw objc::NSException(kNSInternalInconsistencyException,
                                "UIAlertController can only have one action with a style of UIAlertActionStyleCancel");
    }
    actions_.push_back(action);
    if (isViewLoaded()) rebuildCard();
}

void UIAlertController::addTextFieldWithConfigurationHandler(
    const std::function<void(UITextField& textField)>& configurationHandler) {
    if (style_ != UIAlertControllerStyle::Alert) {
        throw objc::NSException(kNSInternalInconsistencyException,
                                "Text fields can only be added to an alert controller of style UIAlertControllerStyleAlert");
    }
    auto field = std::make_shared<UITextField>();
    field->setBorderStyle(UITextBorderStyle::Line);
    field->setBackgroundColor(UIColor::whiteColor());
    field->setFont(UIFont::systemFontOfSize(13));
    // The handler runs after the defaults are set, so it can override them, and before the field
    // joins the alert.
    if (configurationHandler) configurationHandler(*field);
    textFields_.push_back(field);
    if (isViewLoaded()) rebuildCard();
}

// Keeps the order in which actions were added, except that the cancel action moves to the end:
// Cancel, A, B becomes A, B, Cancel.
std::vector<std::shared_ptr<UIAlertAction>> UIAlertController::kvListedActions() const {
    std::vector<std::shared_ptr<UIAlertAction>> listed;
    std::shared_ptr<UIAlertAction> cancel;
    for (const auto& action : actions_) {
        if (action->style() == UIAlertActionStyle::Cancel) {
            cancel = action;
        } else {
            listed.push_back(action);
        }
    }
    if (cancel) listed.push_back(cancel);
    return listed;
}

std::vector<std::shared_ptr<UIButton>> UIAlertController::kvActionButtons() const {
    std::vector<std::shared_ptr<UIButton>> result;
    // rebuildCard makes the buttons in the order of kvListedActions, so the two lists match index
    // by index.
    for (const auto& [action, button] : buttons_) result.push_back(button);
    return result;
}

void UIAlertController::loadView() {
    auto view = std::make_shared<UIView>(UIScreen::mainScreen()->bounds());
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    // The view has to be set before rebuildCard, which adds the card to viewIfLoaded().
    setView(view);
    rebuildCard();
}

void UIAlertController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Cleared on each appearance, so an alert that was dismissed by a tap responds again when it
    // is presented once more.
    dismissing_ = false;
}

void UIAlertController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    layoutCard();
}

void UIAlertController::rebuildCard() {
    if (card_) card_->removeFromSuperview();
    // The fields are the same objects across rebuilds, so the text typed into them stays; they are
    // only moved from the old card to the new one. Labels, separators and buttons are made afresh.
    for (const auto& field : textFields_) field->removeFromSuperview();
    buttons_.clear();
    titleLabel_.reset();
    messageLabel_.reset();

    const bool sheet = style_ == UIAlertControllerStyle::ActionSheet;
    // On a screen 375 points wide a sheet is 359 wide with 327 for text; an alert is 270 with 238
    // for text.
    const CGFloat width = sheet ? UIScreen::mainScreen()->bounds().size.width - 2 * kSheetMargin : kAlertWidth;
    const CGFloat textWidth = width - 2 * kHeaderInset;
    const CGFloat buttonHeight = sheet ? kSheetButtonHeight : kAlertButtonHeight;
    const std::vector<std::shared_ptr<UIAlertAction>> listed = kvListedActions();
    // An action sheet's cancel action stands apart on a card of its own.
    std::shared_ptr<UIAlertAction> apart;
    std::vector<std::shared_ptr<UIAlertAction>> grouped = listed;
    // kvListedActions puts a cancel action last, so looking at the final entry is enough.
    if (sheet && !listed.empty() && listed.back()->style() == UIAlertActionStyle::Cancel) {
        apart = listed.back();
        grouped.pop_back();
    }

    const CGFloat hairline = kv::uikit::hairlineWidth();  // the screen's separator width
    auto card = makeCard(sheet ? 13 : 14);
    // The button's closure holds the controller weakly. A strong pointer would form a cycle, since
    // the controller owns the view that holds the button.
    std::weak_ptr<UIAlertController> weakSelf = self_as<UIAlertController>();
    const auto makeButton = [&](const std::shared_ptr<UIAlertAction>& action, CGRect frame) {
        auto button = UIButton::buttonWithType(UIButtonType::System);
        button->setFrame(frame);
        std::weak_ptr<UIAlertAction> weakAction = action;
        button->addActionForControlEvents(
            [weakSelf, weakAction](UIControl&) {
                auto alert = weakSelf.lock();
                auto tapped = weakAction.lock();
                if (alert && tapped) alert->actionTapped(tapped);
            },
            UIControlEventTouchUpInside);
        // Attaching also gives the button its title, font, colours and enabled state, so none of
        // that is set here.
        action->kvAttachButton(button);
        buttons_.emplace_back(action, button);
        return button;
    };

    // Title and message.
    CGFloat y = 0;
    if (!title().empty() || (message_ && !message_->empty())) {
        y = sheet ? 14 : 20;
        if (!title().empty()) {
            titleLabel_ = std::make_shared<UILabel>();
            titleLabel_->setText(title());
            titleLabel_->setTextColor(sheet ? UIColor::colorWithWhite(0.5, 1) : UIColor::blackColor());
            // The label is placed at the old y, then y moves past it. With a title 21 high and a
            // message 16 high, an alert goes 20, 41, 45 after the gap, 61, and 81 with the bottom
            // padding.
            y += placeLabel(titleLabel_, sheet ? UIFont::systemFontOfSizeWeight(13, UIFontWeightSemibold)
                                               : UIFont::systemFontOfSizeWeight(17, UIFontWeightSemibold),
                            y, textWidth);
            card->addSubview(titleLabel_);
        }
        if (message_ && !message_->empty()) {
            if (titleLabel_) y += 4;
            messageLabel_ = std::make_shared<UILabel>();
            messageLabel_->setText(*message_);
            messageLabel_->setTextColor(sheet ? UIColor::colorWithWhite(0.5, 1) : UIColor::blackColor());
            y += placeLabel(messageLabel_, UIFont::systemFontOfSize(13), y, textWidth);
            card->addSubview(messageLabel_);
        }
        y += sheet ? 14 : 20;
    }
    if (!textFields_.empty()) {
        // Without a title or message the fields supply the top padding themselves.
        if (y == 0) y = 20;
        for (const auto& field : textFields_) {
            field->setFrame(CGRectMake(kHeaderInset, y, textWidth, kFieldHeight));
            card->addSubview(field);
            y += kFieldHeight + 4;
        }
        // Together with the 4 left after the last field this makes 16 below it. A single field
        // with no header above gives 20, 52, then 64.
        y += 12;
    }

    // The buttons: two side by side in an alert, else one below the other.
    if (!sheet && grouped.size() == 2) {
        if (y > 0) card->addSubview(makeSeparator(CGRectMake(0, y, width, hairline)));
        y += y > 0 ? hairline : 0;
        // With a hairline of 0.5 each half is 134.75 wide and the second starts at 135.25, ending
        // exactly at 270. Since cancel is listed last, it takes the right half.
        const CGFloat half = (width - hairline) / 2;
        card->addSubview(makeButton(grouped[0], CGRectMake(0, y, half, buttonHeight)));
        card->addSubview(makeSeparator(CGRectMake(half, y, hairline, buttonHeight)));
        card->addSubview(makeButton(grouped[1], CGRectMake(half + hairline, y, half, buttonHeight)));
        y += buttonHeight;
    } else {
        for (const auto& action : grouped) {
            if (y > 0) {
                card->addSubview(makeSeparator(CGRectMake(0, y, width, hairline)));
                y += hairline;
            }
            card->addSubview(makeButton(action, CGRectMake(0, y, width, buttonHeight)));
            y += buttonHeight;
        }
    }
    // The height is known only now that everything has been stacked.
    card->setFrame(CGRectMake(0, 0, width, y));

    if (!sheet) {
        card_ = card;
        cardSize_ = CGSizeMake(width, y);
    } else {
        // The sheet's frame holds the card and, below it, the cancel card.
        auto frame = std::make_shared<UIView>();
        frame->setBackgroundColor(UIColor::clearColor());
        CGFloat height = 0;
        // A sheet with nothing but a cancel action leaves this card empty, so it is left out and
        // the cancel card sits at the top without a gap.
        if (y > 0) {
            frame->addSubview(card);
            height = y;
        }
        if (apart) {
            // Two buttons without a header and a 0.5 hairline make 114.5; the gap brings the
            // cancel card to 122.5 and the total to 179.5.
            if (height > 0) height += kSheetMargin;
            auto cancelCard = makeCard(13);
            cancelCard->setFrame(CGRectMake(0, height, width, buttonHeight));
            cancelCard->addSubview(makeButton(apart, CGRectMake(0, 0, width, buttonHeight)));
            frame->addSubview(cancelCard);
            height += buttonHeight;
        }
        card_ = frame;
        cardSize_ = CGSizeMake(width, height);
    }
    card_->setFrame(CGRectMake(0, 0, cardSize_.width, cardSize_.height));
    // The view exists here: loadView has just set it, and the other callers check isViewLoaded()
    // first.
    viewIfLoaded()->addSubview(card_);
    // The new card still sits at the origin, so it is positioned right away rather than at the
    // next layout pass.
    layoutCard();
}

// Places the finished card from the root view's current bounds, using the size rebuildCard stored.
// It does nothing until both the view and a card exist.
void UIAlertController::layoutCard() {
    auto root = viewIfLoaded();
    if (!root || !card_) return;
    const CGRect bounds = root->bounds();
    if (style_ == UIAlertControllerStyle::Alert) {
        // Rounding puts the origin on whole points: in a width of 375 the left edge is 52.5, which
        // becomes 53.
        card_->setFrame(CGRectMake(std::round((bounds.size.width - cardSize_.width) / 2),
                                   std::round((bounds.size.height - cardSize_.height) / 2), cardSize_.width,
                                   cardSize_.height));
        return;
    }
    // The larger of the two, not their sum: a bottom inset of 34 leaves 34 below the sheet, and an
    // inset of 0 leaves 8.
    const CGFloat bottom = std::max(root->safeAreaInsets().bottom, kSheetMargin);
    card_->setFrame(CGRectMake(kSheetMargin, bounds.size.height - bottom - cardSize_.height, cardSize_.width,
                               cardSize_.height));
}

void UIAlertController::actionTapped(const std::shared_ptr<UIAlertAction>& action) {
    // The flag stays set while the dismissal runs, so a second tap, on this or another button,
    // cannot run another handler.
    if (dismissing_ || !action->isEnabled()) return;
    dismissing_ = true;
    // Capturing the action by shared pointer keeps it, and with it the handler, alive until the
    // dismissal has finished, even if the alert itself is released by then.
    auto run = [action] {
        if (action->handler()) action->handler()(action);
    };
    // The handler is the completion of the dismissal, so it can present something else without the
    // alert in the way. With no presenter there is nothing to dismiss and it runs at once.
    if (auto presenter = presentingViewController()) {
        presenter->dismissViewControllerAnimated(true, run);
    } else {
        run();
    }
}
