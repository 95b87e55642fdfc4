// The entrance's row for a day without items: before 09:00 (brand time, on
// the corrected server clock) the countdown to the session; after it the
// plain "暂无场次" state.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "JQUI/Base/JQTableViewCell.h"
#include "QVReservation/IndexList/QVReservationIndexEmpityView.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVReservationEntranceEmptyCell : public JQTableViewCell {
    OBJC_CLASS(QVReservationEntranceEmptyCell, JQTableViewCell)
public:
    QVReservationEntranceEmptyCell(UITableViewCellStyle style, std::string reuseIdentifier);

    // (W - 30) x (88/67 in single precision).
    static CGFloat cellHeight();
    void configUrl(const std::optional<std::string>& url, const std::optional<std::string>& content);
    // true once 09:00 of the brand's day has passed on the corrected clock.
    static bool laterEmpityData();

    const std::shared_ptr<QVReservationIndexEmpityView>& empityView() const { return empityView_; }
    const std::shared_ptr<UIImageView>& emptyImageV() const { return emptyImageV_; }
    const std::shared_ptr<UILabel>& titleLab() const { return titleLab_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<QVReservationIndexEmpityView> empityView_;
    std::shared_ptr<UIImageView> emptyImageV_;
    std::shared_ptr<UILabel> titleLab_;
};
