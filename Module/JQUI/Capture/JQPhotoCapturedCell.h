// One thumbnail of the photo strip: the photo (48 points square, rounded by
// 4 pixels, a brand border while selected) and a delete badge on its top
// right corner.
#pragma once

#include <memory>

#include "JQUI/Views/JQButton.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"

class JQPhotoCapturedCell;

class JQPhotoCapturedCellDelegate {
public:
    virtual ~JQPhotoCapturedCellDelegate() = default;
    virtual void photoCapturedCellDeleteBtnTapped(JQPhotoCapturedCell& cell, const std::shared_ptr<UIButton>& button) {}
};

class JQPhotoCapturedCell : public UICollectionViewCell {
    OBJC_CLASS(JQPhotoCapturedCell, UICollectionViewCell)
public:
    explicit JQPhotoCapturedCell(CGRect frame = CGRectZero);

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<JQButton>& deleteBtn() const { return deleteBtn_; }
    std::shared_ptr<JQPhotoCapturedCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<JQPhotoCapturedCellDelegate>& delegate) { delegate_ = delegate; }

    void setSelected(bool selected) override;
    void layoutSubviews() override;
    void deleteBtnTapped(const id& sender);

private:
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<JQButton> deleteBtn_;
    std::weak_ptr<JQPhotoCapturedCellDelegate> delegate_;
};
