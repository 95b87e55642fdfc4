// The crash guard's delegate: every fault the guard swallows goes to the crash
// kit as an error (domain "CrashReport:<page scheme>||<reason>", code 501),
// except the key-value-coding faults the app expects (undefined keys).
//
// The page scheme is the statistics engine's answer for the top screen;
// until the engine installs its answer (setTopSchemeProvider) it is empty.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "OVZuzadavu/OVZuzadavuDelegate.h"
#include "Runtime/Runtime.h"

class QVOVZuzadavuManager : public NSObject, public OVZuzadavuDelegate {
    OBJC_CLASS(QVOVZuzadavuManager, NSObject)
public:
    static std::shared_ptr<QVOVZuzadavuManager> sharedInstance();

    void zuzadavuDidCatchCrash(const std::shared_ptr<OVZuzadavuCrash>& crash) override;
    bool checkInWhiteListWithCarshModel(const std::shared_ptr<OVZuzadavuCrash>& crash) const;
    void logCrashInDebug(const std::shared_ptr<OVZuzadavuCrash>& crash) const;

    using TopSchemeProvider = std::function<std::optional<std::string>()>;
    static void setTopSchemeProvider(TopSchemeProvider provider);
};
