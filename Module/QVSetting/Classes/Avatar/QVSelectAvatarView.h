// The avatar picker: a bottom sheet over a dimmed screen with the preset
// avatars in a grid of four columns (two rows visible, more scroll), one of
// which the member marks; "确认选择" hands the marked one to selectCallBack.
// The sheet knows nothing of requests and does not close itself on
// confirmation: its owner sends the choice and calls dismiss.
//
// showOnSuperView adds the sheet (still below the screen) to a view; the
// owner sets selectCallBack and calls show. A tap on the dimmed area closes
// it; taps on the white sheet do not. Confirming with nothing marked shows
// the toast "未选定头像" and keeps the sheet open.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "JQUI/Views/JQButton.h"
#include "QVSetting/Classes/Avatar/QVSelectAvatarModel.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewDataSource.h"
#include "UIKit/UICollectionViewDelegateFlowLayout.h"
#include "UIKit/UIGestureRecognizer.h"
#include "UIKit/UIView.h"

class QVSelectAvatarView : public UIView,
                           public UICollectionViewDataSource,
                           public UICollectionViewDelegateFlowLayout,
                           public UIGestureRecognizerDelegate {
    OBJC_CLASS(QVSelectAvatarView, UIView)
public:
    using SelectCallBack = std::function<void(const std::shared_ptr<QVSelectAvatarModel>& model)>;
    static constexpr double kAnimationDuration = 0.2;
    static constexpr CGFloat kLeftRightGap = 37.5;

    QVSelectAvatarView();
    ~QVSelectAvatarView() override;

    static std::shared_ptr<QVSelectAvatarView> showOnSuperView(const std::shared_ptr<UIView>& superView,
                                                               const std::vector<std::shared_ptr<QVSelectAvatarModel>>& models);
    static CGFloat contentHeight();
    static CGFloat contentY();
    CGFloat leftRightGap() const { return kLeftRightGap; }

    const std::vector<std::shared_ptr<QVSelectAvatarModel>>& models() const { return models_; }
    // Keeps the list, reloads the grid and lets the confirm button take taps.
    void setModels(const std::vector<std::shared_ptr<QVSelectAvatarModel>>& models);
    const SelectCallBack& selectCallBack() const { return selectCallBack_; }
    void setSelectCallBack(SelectCallBack callBack) { selectCallBack_ = std::move(callBack); }

    const std::shared_ptr<UIView>& contentView();
    const std::shared_ptr<UICollectionView>& collectionView();
    const std::shared_ptr<JQButton>& confirmBtn();

    void show();
    void dismiss();
    void confirm();
    void tapAction();

    long collectionViewNumberOfItemsInSection(UICollectionView*, long) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;
    bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer* recognizer, UITouch* touch) override;

private:
    void buildOnce();
    std::vector<std::shared_ptr<QVSelectAvatarModel>> models_;
    SelectCallBack selectCallBack_;
    std::shared_ptr<UIView> contentView_;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<JQButton> confirmBtn_;
    bool built_ = false;
};
