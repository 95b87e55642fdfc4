/*
 * Registers the shared test classes with the runtime and gives ActionTarget three action methods
 * that can be called by selector. Each adds its selector name to the target's list, so a test can
 * see which form of action was sent.
 */
#include "UIKitTestSupport.h"

using uikit_test::ActionTarget;
using uikit_test::RecordingController;

OBJC_REGISTER(RecordingController);
OBJC_REGISTER(ActionTarget, [](objc::Class* cls) {
    cls->addInstanceMethod("tapped:", objc::IMP::of<UIActionSig>([](NSObject* self, const id& sender) {
        auto& t = dynamic_cast<ActionTarget&>(*self);
        t.received.push_back("tapped:");
        t.lastSender = sender;
    }));
    cls->addInstanceMethod("noArgument", objc::IMP::of<UIActionNoArgSig>([](NSObject* self) {
        dynamic_cast<ActionTarget&>(*self).received.push_back("noArgument");
    }));
    // This form keeps the event as well as the sender, for tests to compare.
    cls->addInstanceMethod("tapped:forEvent:",
                           objc::IMP::of<UIActionEventSig>([](NSObject* self, const id& sender,
                                                              const std::shared_ptr<UIEvent>& event) {
                               auto& t = dynamic_cast<ActionTarget&>(*self);
                               t.received.push_back("tapped:forEvent:");
                               t.lastSender = sender;
                               t.lastEvent = event;
                           }));
});
