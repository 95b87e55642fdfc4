// A grid cell showing one picture (a JQImageView filling the cell, the
// smallest watermark when a load fails) under a filter overlay that can be
// hidden. Clips to its bounds.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "JQUI/Browser/JQImageView.h"
#include "UIKit/UICollectionViewCell.h"

class JQImageCollectionViewCell : public UICollectionViewCell {
    OBJC_CLASS(JQImageCollectionViewCell, UICollectionViewCell)
public:
    JQImageCollectionViewCell() : JQImageCollectionViewCell(CGRectZero) {}
    explicit JQImageCollectionViewCell(CGRect frame);

    const std::shared_ptr<JQImageView>& contentImageView() const { return contentImageView_; }
    void setContentImageView(std::shared_ptr<JQImageView> view) { contentImageView_ = std::move(view); }
    const std::shared_ptr<UIImageView>& filterImageView() const { return filterImageView_; }
    void setFilterImageView(std::shared_ptr<UIImageView> view) { filterImageView_ = std::move(view); }

    void loadSubViews();
    void layoutSubviews() override;
    void setPlaceHolderImage(const std::shared_ptr<UIImage>& image);
    void setImage(const std::shared_ptr<UIImage>& image);
    // Shows the bundle's "assetName" picture whatever it is given.
    void setImageAsset(const std::any& asset);
    void setUrl(const std::string& url, LWImageViewCompletion completed = nullptr);
    void setFailuredImage();
    void setFilterImageHidden(bool hidden);

private:
    std::shared_ptr<JQImageView> contentImageView_;
    std::shared_ptr<UIImageView> filterImageView_;
};
