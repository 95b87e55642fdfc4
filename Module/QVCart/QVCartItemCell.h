// One cart line: check box, picture, name, price, the quantity control and
// a delete button uncovered by swiping the line to the left. The line is a
// paging scroll view resting closed (offset 0) or open (offset 72); a new
// model closes it. A tap on the closed line records "click_shoppingcart_item"
// and opens the goods page; a tap on an open line only closes it.
#pragma once

#include <memory>

#include "JQUI/Views/JQButton.h"
#include "QVCart/QVCartCellDelegate.h"
#include "QVCart/QVCartModel.h"
#include "QVCart/QVCartQuantityEditorView.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIScrollView.h"

class QVCartItemCell : public UICollectionViewCell, public QVCartQuantityEditorViewDelegate {
    OBJC_CLASS(QVCartItemCell, UICollectionViewCell)
public:
    static constexpr CGFloat kHeight = 114;
    static constexpr CGFloat kDeleteWidth = 72;

    QVCartItemCell();

    const QVCartItemModelPtr& model() const { return model_; }
    void setModel(const QVCartItemModelPtr& model);
    void setDelegate(const std::shared_ptr<QVCartCellDelegate>& delegate) { delegate_ = delegate; }

    void checkClicked();
    void deleteClicked();
    void cellTaped();
    void didEditorNumber(int64_t number, int64_t cartItemId, int64_t operation) override;

    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<UIButton>& check() const { return check_; }
    const std::shared_ptr<UILabel>& title() const { return title_; }
    const std::shared_ptr<UILabel>& price() const { return price_; }
    const std::shared_ptr<UIView>& invalidCover() const { return invalidCover_; }
    const std::shared_ptr<UILabel>& invalidText() const { return invalidText_; }
    const std::shared_ptr<JQButton>& actionBtn() const { return actionBtn_; }
    const std::shared_ptr<UIView>& materView() const { return materView_; }
    const std::shared_ptr<QVCartQuantityEditorView>& quantityEditorView() const { return quantityEditorView_; }

    void layoutSubviews() override;
    void didMoveToWindow() override;

private:
    void build();
    nlohmann::json statisticsParameters() const;
    QVCartItemModelPtr model_;
    std::weak_ptr<QVCartCellDelegate> delegate_;
    bool built_ = false;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<UIView> materView_;
    std::shared_ptr<UIButton> check_;
    std::shared_ptr<UIImageView> imgv_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UILabel> price_;
    std::shared_ptr<UIView> invalidCover_;
    std::shared_ptr<UILabel> invalidText_;
    std::shared_ptr<JQButton> actionBtn_;
    std::shared_ptr<QVCartQuantityEditorView> quantityEditorView_;
};
