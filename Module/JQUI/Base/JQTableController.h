// The table-screen template; subclasses register their own address and
// override setupNavigationItems and initSubviews.
#pragma once

#include <memory>
#include <string>

#include "JQUI/Base/JQBaseController.h"

class JQTableController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(JQTableController, JQBaseController)
public:
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    // A placeholder outside the app scheme: the template itself never opens.
    static std::string urlPath() { return "brisval://<#string#>"; }
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>&) override {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override { JQBaseController::viewWillAppear(animated); }
    void viewDidAppear(bool animated) override { JQBaseController::viewDidAppear(animated); }
    void viewWillDisappear(bool animated) override { JQBaseController::viewWillDisappear(animated); }
    void viewDidDisappear(bool animated) override { JQBaseController::viewDidDisappear(animated); }
    void viewDidLayoutSubviews() override { JQBaseController::viewDidLayoutSubviews(); }

    // Sets the placeholder title "<##>".
    virtual void setupNavigationItems();
    virtual void initSubviews() {}
};
