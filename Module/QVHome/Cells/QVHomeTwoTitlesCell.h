// Row type 2, every later titled picture group and the title of the banner
// with dots: title 32 down, the first subtitle under it, and, when the card
// has a tipTitle, a rule link at the right ("question_ic" after the text)
// that opens the card's tipUrl. 97 high.
#pragma once

#include <memory>

#include "QVHome/Cells/QVHomeBaseCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"

class QVHomeTwoTitlesCell : public QVHomeBaseCell {
    OBJC_CLASS(QVHomeTwoTitlesCell, QVHomeBaseCell)
public:
    QVHomeTwoTitlesCell() : QVHomeTwoTitlesCell(UITableViewCellStyle::Default, "") {}
    QVHomeTwoTitlesCell(UITableViewCellStyle style, std::string reuseIdentifier);

    static CGFloat cellHeight() { return 97; }

    void setModel(const QVHomePageRowModelPtr& model) override;
    const QVHomePageCardModelPtr& model() const { return model_; }
    // The rule link's action: opens the card's tipUrl.
    void ruleTaped();

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UILabel>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<UIView>& ruleContainer() const { return ruleContainer_; }
    const std::shared_ptr<UIImageView>& ruleIcon() const { return ruleIcon_; }
    const std::shared_ptr<UILabel>& ruleLabel() const { return ruleLabel_; }
    void layoutSubviews() override;

private:
    QVHomePageCardModelPtr model_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UILabel> subtitleLabel_;
    std::shared_ptr<UIView> ruleContainer_;
    std::shared_ptr<UIImageView> ruleIcon_;
    std::shared_ptr<UILabel> ruleLabel_;
};
