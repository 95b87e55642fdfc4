// The launch module "Statistics": creates the statistics configuration
// suspended, resumes it when the privacy agreement is (or was) stored, and
// hands the modules' recorders to the engine. It tells the recorder of the
// app's lifecycle: launching, entering the background (the recorder suspends
// its timer sends and rewrites its queue file), coming back to the
// foreground (it resumes) and ending (it suspends). Queued events are forced
// to the queue file when the app goes to the background or ends.
#pragma once

#include "JQPlatform/JQAppLifecycle.h"

class JQLifecycleStatistics : public NSObject {
    OBJC_CLASS(JQLifecycleStatistics, NSObject)
public:
    ~JQLifecycleStatistics() override;
    id initWithConfig(const nlohmann::json& config);
    bool applicationDidFinishLaunchingWithOptions(UIApplication* app, const UIApplicationLaunchOptions& options);
    void applicationDidEnterBackground(UIApplication* app);
    void applicationWillEnterForeground(UIApplication* app);
    void applicationWillTerminate(UIApplication* app);

private:
    std::shared_ptr<NSObject> loginOb_;
};
