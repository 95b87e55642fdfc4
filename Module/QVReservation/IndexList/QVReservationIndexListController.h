// The second layout of the reservation entrance
// ("zuderezado://reservationIndexentrance", and the reservation page of the
// mall tab): the same session document, item cards, empty row with its
// countdown, policy footer and tap decisions as the entrance, under the
// index header (banner and session notice) and in a table that leaves room
// for the tab bar while the screen is a tab page.
#pragma once

#include <memory>
#include <string>

#include "QVReservation/Entrance/QVReservationEntranceViewController.h"
#include "QVReservation/Records/QVReservationListHeaderView.h"

class QVReservationIndexListController : public QVReservationEntranceViewController {
    OBJC_CLASS(QVReservationIndexListController, QVReservationEntranceViewController)
public:
    static constexpr const char* kURLPath = "zuderezado://reservationIndexentrance";

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    const std::shared_ptr<QVReservationListHeaderView>& listHeaderView();
    void viewDidAppear(bool animated) override;

protected:
    void updateHeader() override;
    CGFloat headerHeight() override;
    std::shared_ptr<UIView> headerView() override;

private:
    std::shared_ptr<QVReservationListHeaderView> listHeaderView_;
};
