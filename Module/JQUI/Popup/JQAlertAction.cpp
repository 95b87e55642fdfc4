/*
 * Builds an action from its title and handler; the host view stays empty until a card makes the
 * row.
 */
#include "JQUI/Popup/JQAlertAction.h"

OBJC_REGISTER(JQAlertAction);

std::shared_ptr<JQAlertAction> JQAlertAction::actionWithTitleHandler(std::string title, Handler handler) {
    auto action = std::make_shared<JQAlertAction>();
    action->setTitle(std::move(title));
    action->setHandler(std::move(handler));
    return action;
}
