// The quantity control of a cart line: minus, the count and plus over one
// background picture. Which parts work is the line's view type (0 invalid:
// nothing; 1 count only; 2 plus; 3 minus; 4 both). A step reports the
// wanted count with its operation (2 plus, 1 minus); a tap on the count
// opens the "修改数量" panel, whose confirmed number is reported with
// operation 0. The control never shows a new count by itself: the cart
// answers and the line is drawn again.
//
// The panel runs in the shared overlay window and names the line that was
// tapped (its id is taken when the panel opens, so a reload of the list
// under the open panel cannot change it).
#pragma once

#include <cstdint>
#include <memory>

#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UIView.h"

class QVCartQuantityEditorViewDelegate {
public:
    virtual ~QVCartQuantityEditorViewDelegate() = default;
    virtual void didEditorNumber(int64_t number, int64_t cartItemId, int64_t operation) = 0;
};

class QVCartQuantityEditorView : public UIView {
    OBJC_CLASS(QVCartQuantityEditorView, UIView)
public:
    QVCartQuantityEditorView();

    static CGFloat viewWidth() { return 88; }
    static CGFloat viewHeight() { return 26; }

    int64_t viewType() const { return viewType_; }
    void setViewType(int64_t type);
    int64_t number() const { return number_; }
    void setNumber(int64_t number);
    int64_t cartItemId() const { return cartItemId_; }
    void setCartItemId(int64_t id) { cartItemId_ = id; }
    void setDelegate(const std::shared_ptr<QVCartQuantityEditorViewDelegate>& d) { delegate_ = d; }

    void minusViewTapped();
    void plusViewTapped();
    void numLabelTapped();

    const std::shared_ptr<UIImageView>& bgView() const { return bgView_; }
    const std::shared_ptr<UILabel>& numLabel() const { return numLabel_; }
    const std::shared_ptr<UIView>& minusView() const { return minusView_; }
    const std::shared_ptr<UIView>& plusView() const { return plusView_; }

    void layoutSubviews() override;

private:
    void build();
    void report(int64_t number, int64_t id, int64_t operation);
    std::weak_ptr<QVCartQuantityEditorViewDelegate> delegate_;
    int64_t viewType_ = 0;
    int64_t number_ = 0;
    int64_t cartItemId_ = 0;
    bool built_ = false;
    std::shared_ptr<UIImageView> bgView_;
    std::shared_ptr<UILabel> numLabel_;
    std::shared_ptr<UIView> minusView_;
    std::shared_ptr<UIView> plusView_;
};
