/*
 * Records taps by replacing platform methods at run time. OVSClickTrackingInstall swaps four of
 * them once, and each replacement does its own work and then calls the method it replaced.
 * Controls and tap recognisers lead to recordTapped directly, while the two setDelegate:
 * replacements wrap the selection handler of the delegate's class, which records the cell and
 * passes the call on. The configuration switch is read at each control action, but for recognisers
 * and delegates just when they are created or set, so turning it on later does not reach existing
 * ones by itself.
 */
#include "OVStatistics/OVSClickTracking.h"

#include <mutex>

#include "LWHook/LWHook.h"
#include "OVStatistics/KVC/OVSPathPersistency.h"
#include "OVStatistics/OVStatistics.h"
#include "OVStatistics/UIView+OVSPath.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UICollectionViewDelegate.h"
#include "UIKit/UIControl.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UITableView.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITapGestureRecognizer.h"
#include "UIKit/UITextField.h"
#include "UIKit/UITextView.h"

namespace {

constexpr const char* kTableSelect = "tableView:didSelectRowAtIndexPath:";
constexpr const char* kCollectionSelect = "collectionView:didSelectItemAtIndexPath:";

// Guards the installed flag and the changes to delegate classes. It is never freed, so late
// callers during exit still find it.
std::mutex& clickMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

bool installed = false;

bool hackOn() { return OVSPathPersistency::sharedInstance().globalHackSwitch(); }

void recordTapped(UIView& view) {
    auto recorder = OVStatistics::sharedInstance();
    recorder->recordView(view);
    recorder->recordCUniversalView(view);
}

// Replaces `sel` of `cls` with `body(previous)`; the previous implementation
// is what the platform (or an earlier replacement) had.
template <class Sig, class Make>
bool replaceWith(objc::Class* cls, const SEL& sel, Make make) {
    // The new body must exist before the swap can hand back the old method, so it captures this
    // shared holder, which is filled once the swap has succeeded.
    auto holder = std::make_shared<objc::IMP>();
    objc::IMP previous;
    if (!LWReplaceMethodImplementation(cls, false, sel, objc::IMP::of<Sig>(make(holder)), &previous)) return false;
    *holder = previous;
    return true;
}

// The delegate's handler under the saved name: its own table entry when the
// class has one, else the C++ handler of the delegate interface, which the
// platform calls when no entry exists.
template <class Sig, class Delegate, class Container, class Cell>
void installSelectionHandler(NSObject& delegate, const char* handler,
                             void (Delegate::*virtualHandler)(Container*, const NSIndexPath&),
                             std::shared_ptr<Cell> (Container::*cellAt)(const NSIndexPath&) const) {
    // The change is made to the class, not to this one delegate, so other instances of the class
    // get the recording handler too.
    objc::Class* cls = delegate.isa();
    const std::string saved = ovs_savedHandlerName(handler);
    // Held from the check for the saved name to the last addition. That saved entry marks a class
    // as done: wrapping it twice would store the wrapper under the saved name, and the wrapper
    // would then call itself without end.
    std::lock_guard lock(clickMutex());
    // The root class would hand the handler to every object.
    if (cls == NSObject::class_() || cls->instanceMethod(saved)) return;
    objc::IMP own = cls->instanceMethod(handler);
    if (!own) {
        // The call through the member pointer is virtual, so it reaches the delegate's own
        // override. The cast crosses from NSObject to the delegate interface, and an object
        // without that interface is passed over.
        own = objc::IMP::of<Sig>([virtualHandler](NSObject* self, Container* container, const NSIndexPath& indexPath) {
            if (auto* target = dynamic_cast<Delegate*>(self)) (target->*virtualHandler)(container, indexPath);
        });
    }
    // Saved before the handler is replaced, so the wrapper finds something to forward to from its
    // first call.
    cls->addInstanceMethod(saved, own);
    const std::string savedName = saved;
    // The wrapper does not read the switch: once a class is wrapped, its selections are recorded
    // even if the switch goes off later. It keeps the saved name and looks the method up at each
    // call.
    cls->addInstanceMethod(handler, objc::IMP::of<Sig>([savedName, cellAt](NSObject* self, Container* container,
                                                                           const NSIndexPath& indexPath) {
        if (container) {
            // No cell at the index path means nothing is recorded, but the selection is still
            // forwarded below. Recording comes first, while the app's handler has not yet had the
            // chance to change the screen.
            if (auto cell = (container->*cellAt)(indexPath)) recordTapped(*cell);
        }
        if (self->respondsToSelector(savedName)) objc::send<Sig>(self, savedName, container, indexPath);
    }));
}

}  // namespace

std::string ovs_savedHandlerName(const std::string& handler) { return "ovs_sel_" + handler; }

// Can be called again for the same delegate or another of its class; installSelectionHandler
// returns early when the saved name is there.
void ovs_tableViewDidSelectRowAtIndexPathInClass(NSObject& delegate) {
    installSelectionHandler<UITableViewDidSelectRowSig, UITableViewDelegate, UITableView, UITableViewCell>(
        delegate, kTableSelect, &UITableViewDelegate::tableViewDidSelectRowAtIndexPath, &UITableView::cellForRowAtIndexPath);
}

void ovs_collectionViewDidSelectItemAtIndexPathInClass(NSObject& delegate) {
    installSelectionHandler<UICollectionViewDidSelectItemSig, UICollectionViewDelegate, UICollectionView,
                            UICollectionViewCell>(delegate, kCollectionSelect,
                                                  &UICollectionViewDelegate::collectionViewDidSelectItemAtIndexPath,
                                                  &UICollectionView::cellForItemAtIndexPath);
}

void ovs_gestureAction(UIGestureRecognizer& recognizer) {
    auto view = recognizer.view();
    // A recogniser attached to no view has nothing to record, and taps in a text field are left
    // out as they are for control actions.
    if (!view || dynamic_cast<UITextField*>(view.get())) return;
    // The banner carousel's tap lands on its scroll view; the page shown is
    // what was tapped.
    if (auto carousel = view->superview(); carousel && dynamic_cast<UIScrollView*>(view.get())) {
        // When the superview gives no current page, the scroll view itself is recorded.
        if (auto page = ovs_carouselCurrentItemView(*carousel)) view = page;
    }
    recordTapped(*view);
}

bool OVSClickTrackingIsInstalled() {
    std::lock_guard lock(clickMutex());
    return installed;
}

void OVSClickTrackingInstall() {
    {
        std::lock_guard lock(clickMutex());
        if (installed) return;
        // Set under the same lock as the test, so of two callers at once one goes on. A second
        // pass would wrap the replacements again and record a control's action twice.
        installed = true;
    }
    replaceWith<UIControlSendActionSig>(UIControl::class_(), "sendAction:to:forEvent:", [](auto previous) {
        return [previous](NSObject* self, const SEL& action, const id& target, const std::shared_ptr<UIEvent>& event) {
            auto* control = dynamic_cast<UIControl*>(self);
            // Text input's own actions (editing, return) are typing, not clicks.
            if (control && hackOn() && !dynamic_cast<UITextField*>(control) && !dynamic_cast<UITextView*>(self)) {
                recordTapped(*control);
            }
            // Null when the holder has no function of this signature, and then nothing is
            // forwarded. The word "template" is needed because the type of previous depends on the
            // lambda's auto parameter.
            if (const auto* platform = previous->template target<UIControlSendActionSig>()) {
                (*platform)(self, action, target, event);
            }
        };
    });
    replaceWith<UITapGestureRecognizerInitSig>(UITapGestureRecognizer::class_(), "initWithTarget:action:", [](auto previous) {
        return [previous](NSObject* self, const id& target, const SEL& action) {
            auto* recognizer = dynamic_cast<UIGestureRecognizer*>(self);
            // A block rather than the recogniser as its own target: the
            // recogniser has no shared owner while it is being built.
            if (recognizer && hackOn()) recognizer->addActionBlock(ovs_gestureAction);
            if (const auto* platform = previous->template target<UITapGestureRecognizerInitSig>()) {
                (*platform)(self, target, action);
            }
        };
    });
    replaceWith<UITableViewSetDelegateSig>(UITableView::class_(), "setDelegate:", [](auto previous) {
        return [previous](NSObject* self, const std::shared_ptr<UITableViewDelegate>& delegate) {
            // A null delegate gives a null object, so clearing the delegate skips the wrapping and
            // is just forwarded. The class is wrapped before the platform receives the delegate,
            // so the recording handler is in place by then.
            if (auto* object = dynamic_cast<NSObject*>(delegate.get()); object && hackOn()) {
                ovs_tableViewDidSelectRowAtIndexPathInClass(*object);
            }
            if (const auto* platform = previous->template target<UITableViewSetDelegateSig>()) (*platform)(self, delegate);
        };
    });
    replaceWith<UICollectionViewSetDelegateSig>(UICollectionView::class_(), "setDelegate:", [](auto previous) {
        return [previous](NSObject* self, const std::shared_ptr<UICollectionViewDelegate>& delegate) {
            if (auto* object = dynamic_cast<NSObject*>(delegate.get()); object && hackOn()) {
                ovs_collectionViewDidSelectItemAtIndexPathInClass(*object);
            }
            if (const auto* platform = previous->template target<UICollectionViewSetDelegateSig>()) {
                (*platform)(self, delegate);
            }
        };
    });
}
