/*
 * Attaches gesture callbacks to a view through two associated slots per gesture kind, one for the
 * recogniser and one for the callback. Both public functions go through addAction, which makes the
 * recogniser once and stores the callback afresh on each call. When a gesture fires, runBlock
 * looks the callback up on the view again, so a replacement takes effect without touching the
 * recogniser.
 */
#include "JQUI/Views/UIView+JQActionHandler.h"

#include <any>
#include "UIKit/UILongPressGestureRecognizer.h"
#include "UIKit/UITapGestureRecognizer.h"

namespace {

const char* const kActionHandlerTapGestureKey = "kActionHandlerTapGestureKey";
const char* const kActionHandlerTapBlockKey = "kActionHandlerTapBlockKey";
const char* const kActionHandlerLongPressGestureKey = "kActionHandlerLongPressGestureKey";
const char* const kActionHandlerLongPressBlockKey = "kActionHandlerLongPressBlockKey";

// Runs the view's current callback stored under blockKey.
void runBlock(UIGestureRecognizer& recognizer, const char* blockKey) {
    auto view = recognizer.view();
    if (!view) return;
    std::any value = view->associatedObject(blockKey);
    // An empty callback is skipped, so storing one switches the action off while its recogniser
    // stays attached.
    if (const auto* block = std::any_cast<JQGestureActionBlock>(&value); block && *block) {
        JQGestureActionBlock callback = *block;  // the callback may replace itself
        callback(recognizer);
    }
}

template <class Recognizer>
void addAction(const std::shared_ptr<UIView>& view, JQGestureActionBlock block, const char* gestureKey,
               const char* blockKey, UIGestureRecognizerState firingState) {
    if (!view) return;
    std::any existing = view->associatedObject(gestureKey);
    if (!std::any_cast<id>(&existing)) {
        auto recognizer = std::make_shared<Recognizer>();
        // Captures just the key and the state, so the recogniser owns neither the view nor the
        // callback and no ownership cycle arises.
        recognizer->addActionBlock([blockKey, firingState](UIGestureRecognizer& r) {
            if (r.state() == firingState) runBlock(r, blockKey);
        });
        // Labels and image views have interaction off by default and would otherwise receive no
        // touches.
        view->setUserInteractionEnabled(true);
        view->addGestureRecognizer(recognizer);
        // The view holds its recogniser already; the slot refers to it weakly.
        view->setAssociatedObject(gestureKey, id(recognizer), objc::AssociationPolicy::Assign);
    }
    view->setAssociatedObject(blockKey, std::move(block), objc::AssociationPolicy::CopyNonatomic);
}

}  // namespace

void addTapActionWithBlock(const std::shared_ptr<UIView>& view, JQGestureActionBlock block) {
    addAction<UITapGestureRecognizer>(view, std::move(block), kActionHandlerTapGestureKey, kActionHandlerTapBlockKey,
                                      UIGestureRecognizerState::Ended);
}

void addLongPressActionWithBlock(const std::shared_ptr<UIView>& view, JQGestureActionBlock block) {
    addAction<UILongPressGestureRecognizer>(view, std::move(block), kActionHandlerLongPressGestureKey,
                                            kActionHandlerLongPressBlockKey, UIGestureRecognizerState::Began);
}
