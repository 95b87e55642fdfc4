/*
 * Shows a one-item copy menu over the label's text on a long press and puts the chosen text on the
 * general pasteboard. The press handler fills the app-wide shared menu, the menu calls back by
 * action name, and the hide notification empties the menu again. The menu is shared state, so
 * items set by other views are cleared too.
 */
#include "JQUI/Inputs/JQCopyLabel.h"

#include <limits>

#include "Graphics/NSAttributedString.h"
#include "Foundation/NSNotificationCenter.h"
#include "UIKit/UIMenuController.h"
#include "UIKit/UIPasteboard.h"

OBJC_REGISTER(JQCopyLabel, [](objc::Class* cls) {
    cls->addMethod(JQCopyLabel::kCopyAction, &JQCopyLabel::jq_labelCopy);
    cls->addMethod("jq_menuDidHide", &JQCopyLabel::jq_menuDidHide);
});

JQCopyLabel::JQCopyLabel(CGRect frame) : UILabel(frame) {}

std::shared_ptr<JQCopyLabel> JQCopyLabel::create() {
    auto label = std::make_shared<JQCopyLabel>();
    label->setUserInteractionEnabled(true);
    // The label owns the recogniser that holds this block. A strong capture would form a cycle,
    // and the destructor would never run.
    std::weak_ptr<JQCopyLabel> weak = label;
    label->touch_ = std::make_shared<UILongPressGestureRecognizer>();
    label->touch_->addActionBlock([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock()) self->longPressed(recognizer);
    });
    label->addGestureRecognizer(label->touch_);
    label->hideObservation_ = NSNotificationCenter::defaultCenter()->addObserverForName(
        UIMenuControllerDidHideMenuNotification, nullptr, nullptr, [weak](const NSNotification&) {
            if (auto self = weak.lock()) self->jq_menuDidHide();
        });
    return label;
}

JQCopyLabel::~JQCopyLabel() {
    if (hideObservation_) NSNotificationCenter::defaultCenter()->removeObserver(hideObservation_);
    UIMenuController::sharedMenuController()->setMenuItems({});
}

bool JQCopyLabel::canPerformAction(const SEL& action, const id&) const { return action == kCopyAction; }

void JQCopyLabel::longPressed(UIGestureRecognizer&) {
    auto menu = UIMenuController::sharedMenuController();
    // A long press reports more than once as it begins, moves and ends; while the menu is up the
    // further calls change nothing.
    if (menu->isMenuVisible()) return;
    // The menu looks for its action along the responder chain, so the label must be first
    // responder before the menu shows.
    becomeFirstResponder();

    const CGRect f = frame();
    NSAttributes attributes;
    attributes.font = font();
    // Unlimited width measures the text unwrapped, so the menu points at the words rather than the
    // whole frame: a text 80 wide in a label 300 wide gives a target 80 wide.
    const CGRect textRect = NSStringBoundingRectWithSize(
        text(), CGSizeMake(std::numeric_limits<CGFloat>::max(), f.size.height),
        NSStringDrawingUsesLineFragmentOrigin | NSStringDrawingTruncatesLastVisibleLine, attributes);

    menu->setMenuItems({std::make_shared<UIMenuItem>(kCopyTitle, kCopyAction)});
    // The label's frame is in its superview's coordinates, which is why the superview is passed
    // along.
    menu->setTargetRect(CGRectMake(f.origin.x, f.origin.y, textRect.size.width, f.size.height), superview());
    menu->setMenuVisible(true, true);
}

void JQCopyLabel::jq_labelCopy(const id&) {
    std::optional<std::string> copied;
    // An empty string from the delegate still counts as an answer and is copied; only nullopt
    // falls back to the label's text.
    if (auto d = delegate()) copied = d->textWillBeCopied();
    if (!copied) {
        // A label without text has nothing to copy: the pasteboard keeps
        // what the person copied before.
        if (text().empty()) return;
        copied = text();
    }
    UIPasteboard::generalPasteboard()->setString(std::move(copied));
}

void JQCopyLabel::jq_menuDidHide() { UIMenuController::sharedMenuController()->setMenuItems({}); }
