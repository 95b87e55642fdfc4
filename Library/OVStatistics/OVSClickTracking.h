// Automatic click tracking: replacements for the platform's control actions,
// tap recognisers and table and collection selection that hand the tapped
// view to the recorder (recordView, recordCUniversalView) before the app's
// own handler runs. They act only while a hot-fix configuration with a
// reject list is loaded. Nothing installs them by itself: a host that wants
// click statistics calls OVSClickTrackingInstall once, before its screens
// are built.
#pragma once

#include <string>

class NSObject;
class UIGestureRecognizer;

// Swaps the replacements in (idempotent).
void OVSClickTrackingInstall();
bool OVSClickTrackingIsInstalled();

// The saved-handler name a delegate class gets for its selection handler.
std::string ovs_savedHandlerName(const std::string& handler);

// Gives the delegate's class the recording selection handler (once per
// class); the class's own handler stays reachable under the saved name.
void ovs_tableViewDidSelectRowAtIndexPathInClass(NSObject& delegate);
void ovs_collectionViewDidSelectItemAtIndexPathInClass(NSObject& delegate);

// The tap recogniser's own action: records the recogniser's view.
void ovs_gestureAction(UIGestureRecognizer& recognizer);
