// The address book, "zuderezado://addressmanagement". In manage mode
// (settings) it lists the member's addresses for editing and adding; in
// select mode (checkout: "select", "handler", "id", "provinceCode", "type")
// it lets the member pick a deliverable address and hands the pick, as the
// address's JSON object (or {} for none), to "handler" when the screen goes
// away.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVAddressManager/List/QVAddressTableView.h"
#include "QVAddressManager/QVAddressRouting.h"
#include "QVAddressManager/Widgets/QVBottomEdgeButton.h"

class QVAddressManagerViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVAddressManagerViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://addressmanagement";

    ~QVAddressManagerViewController() override;
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    unsigned long displayMode() const { return displayMode_; }
    const QVAddressPickHandler& handler() const { return handler_; }
    const std::optional<std::string>& provinceCode() const { return provinceCode_; }
    // Made on first use: select type when displayMode is not 0.
    const std::shared_ptr<QVAddressTableView>& tableView();
    const std::shared_ptr<QVBottomEdgeButton>& createButton() const { return createButton_; }

    void addAddress();

private:
    // Puts the list (made for the current mode) on screen and loads it.
    void installList();

    unsigned long displayMode_ = 0;
    QVAddressPickHandler handler_;
    std::optional<std::string> provinceCode_;
    std::optional<int32_t> selectId_;
    std::optional<int64_t> listType_;
    std::shared_ptr<QVAddressTableView> tableView_;
    std::shared_ptr<QVBottomEdgeButton> createButton_;
};
