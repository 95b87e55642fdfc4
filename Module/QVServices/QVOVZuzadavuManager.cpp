/*
 * Passes caught faults on to the crash kit, labelled with the scheme of the page on top. The
 * provider of that scheme is shared by the whole process and guarded by its own mutex, because it
 * may be replaced while a fault is being reported.
 */
#include "QVServices/QVOVZuzadavuManager.h"

#include <mutex>

#include "Kits/Bugly/Bugly.h"

OBJC_REGISTER(QVOVZuzadavuManager);

namespace {
std::mutex gSchemeProviderMutex;
QVOVZuzadavuManager::TopSchemeProvider gSchemeProvider;
}  // namespace

std::shared_ptr<QVOVZuzadavuManager> QVOVZuzadavuManager::sharedInstance() {
    static const auto manager = std::make_shared<QVOVZuzadavuManager>();
    return manager;
}

void QVOVZuzadavuManager::setTopSchemeProvider(TopSchemeProvider provider) {
    std::lock_guard lock(gSchemeProviderMutex);
    gSchemeProvider = std::move(provider);
}

bool QVOVZuzadavuManager::checkInWhiteListWithCarshModel(const std::shared_ptr<OVZuzadavuCrash>& crash) const {
    return crash && (crash->crashSel() == "valueForUndefinedKey:" || crash->crashSel() == "setValue:forUndefinedKey:");
}

void QVOVZuzadavuManager::logCrashInDebug(const std::shared_ptr<OVZuzadavuCrash>&) const {}

void QVOVZuzadavuManager::zuzadavuDidCatchCrash(const std::shared_ptr<OVZuzadavuCrash>& crash) {
    if (!crash || checkInWhiteListWithCarshModel(crash)) return;
    // The provider is copied under the lock and called after it is released, so a provider that
    // itself calls setTopSchemeProvider does not deadlock.
    TopSchemeProvider provider;
    {
        std::lock_guard lock(gSchemeProviderMutex);
        provider = gSchemeProvider;
    }
    const std::string scheme = provider ? provider().value_or("") : std::string();
    // With no provider and the reason "x" the domain is "CrashReport:||x".
    Bugly::reportError(NSError::errorWithDomain("CrashReport:" + scheme + "||" + crash->reason(), 501));
}
