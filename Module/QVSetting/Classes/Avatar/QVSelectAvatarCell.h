// A tile of the avatar picker: the preset's picture with the selection mark
// over its top-right corner. The metrics are the design's, scaled to the
// screen width (375-point design).
#pragma once

#include <memory>

#include "QVSetting/Classes/Avatar/QVSelectAvatarModel.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"

class QVSelectAvatarCell : public UICollectionViewCell {
    OBJC_CLASS(QVSelectAvatarCell, UICollectionViewCell)
public:
    QVSelectAvatarCell();

    static CGFloat imageViewWidth();
    static CGFloat rightGap();
    static CGFloat cellWidth() { return imageViewWidth() + rightGap(); }
    static CGFloat cellHeight() { return imageViewWidth(); }
    static CGFloat cellVerticalGap();
    static CGFloat selectTagViewWidth();

    const std::shared_ptr<QVSelectAvatarModel>& model() const { return model_; }
    // Loads the picture (no placeholder) and shows the mark for the
    // model's selection.
    void setModel(const std::shared_ptr<QVSelectAvatarModel>& model);

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UIImageView>& selectTagView() const { return selectTagView_; }

private:
    std::shared_ptr<QVSelectAvatarModel> model_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> selectTagView_;
};
