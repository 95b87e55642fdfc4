// The picker screen where photos are chosen: one album as a grid of square
// thumbnails, four a row, oldest first and scrolled to the newest. The mark
// on a thumbnail selects or deselects it (up to the picker's maximum, with
// an alert beyond it); a tap elsewhere opens the browser on the album's
// photos; the toolbar's "预览" opens it on the selection, and the send
// button hands the selection to the picker's delegate and closes the
// picker. It is also the browser's delegate.
//
// This platform's navigation controller has no toolbar of its own, so the
// grid keeps its toolbar at the bottom of its own view, as the browser does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "QVImagePicker/Browser/QVPhotoBrowser.h"
#include "QVImagePicker/Controls/QVSendButton.h"
#include "QVImagePicker/Models/QVAlbum.h"
#include "QVImagePicker/Models/QVAsset.h"
#include "UIKit/UIActivityIndicatorView.h"
#include "UIKit/UIBarButtonItem.h"
#include "UIKit/UIButton.h"
#include "UIKit/UICollectionView.h"
#include "UIKit/UICollectionViewCell.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UIToolbar.h"
#include "UIKit/UIViewController.h"

class QVAssetsViewCell;

class QVAssetsViewCellDelegate {
public:
    virtual ~QVAssetsViewCellDelegate() = default;
    virtual void didSelectItemAssetsViewCell(QVAssetsViewCell* cell) {}
    virtual void didDeselectItemAssetsViewCell(QVAssetsViewCell* cell) {}
};

class QVAssetsViewCell : public UICollectionViewCell {
    OBJC_CLASS(QVAssetsViewCell, UICollectionViewCell)
public:
    QVAssetsViewCell();
    QVAssetPtr asset;
    std::weak_ptr<QVAssetsViewCellDelegate> delegate;

    // Cancels the request of the photo shown before, then shows this one's
    // cached thumbnail or asks for it.
    void fillWithAsset(const QVAssetPtr& asset, bool isSelected);
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);
    void updateCheckImageView();
    void checkButtonAction();
    void prepareForReuse() override;
    void layoutSubviews() override;
    // The thumbnail's side in pixels: ceil((screen width - 10) / 4) x scale.
    static CGFloat thumbnailPixels();

    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<UIButton>& checkButton() const { return checkButton_; }
    const std::shared_ptr<UIImageView>& checkImageView() const { return checkImageView_; }

private:
    bool isSelected_ = false;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIButton> checkButton_;
    std::shared_ptr<UIImageView> checkImageView_;
};

class QVImageFlowViewController : public UIViewController,
                                  public UICollectionViewDataSource,
                                  public UICollectionViewDelegate,
                                  public QVAssetsViewCellDelegate,
                                  public QVPhotoBrowserDelegate {
    OBJC_CLASS(QVImageFlowViewController, UIViewController)
public:
    static std::shared_ptr<QVImageFlowViewController> initWithAblum(const QVAlbumPtr& album);
    static std::shared_ptr<QVImageFlowViewController> initWithAlbumIdentifier(const std::string& identifier);
    ~QVImageFlowViewController() override;

    QVAlbumPtr album;
    std::string albumIdentifier;
    int maxCount = 0;
    std::vector<QVAssetPtr> assetsArray;
    std::vector<QVAssetPtr> selectedAssetsArray;
    bool isFullImage = false;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void setupData();
    void loadData();
    void scrollerToBottom(bool animated);
    // Whether the asset is now newly selected.
    bool seletedAssets(const QVAssetPtr& asset);
    void deseletedAssets(const QVAssetPtr& asset);
    void previewAction();
    void sendButtonAction();
    void sendImages();
    void browserPhotoAsstes(const std::vector<QVAssetPtr>& assets, long pageIndex);
    void backButtonAction();

    const std::shared_ptr<UICollectionView>& imageFlowCollectionView() const { return collectionView_; }
    const std::shared_ptr<QVSendButton>& sendButton() const { return sendButton_; }
    const UIBarButtonItemPtr& previewItem() const { return previewItem_; }
    const std::shared_ptr<UIActivityIndicatorView>& indicatorView() const { return indicatorView_; }
    const std::shared_ptr<UIToolbar>& toolbar() const { return toolbar_; }

    long collectionViewNumberOfItemsInSection(UICollectionView* collectionView, long section) override;
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView* collectionView,
                                                                             const NSIndexPath& indexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView* collectionView, const NSIndexPath& indexPath) override;

    void didSelectItemAssetsViewCell(QVAssetsViewCell* cell) override;
    void didDeselectItemAssetsViewCell(QVAssetsViewCell* cell) override;

    void sendImagesFromPhotobrowserCurrentAsset(QVPhotoBrowser* browser, const QVAssetPtr& asset) override;
    unsigned long seletedPhotosNumberInPhotoBrowser(QVPhotoBrowser* browser) override;
    bool photoBrowserCurrentPhotoAssetIsSeleted(QVPhotoBrowser* browser, const QVAssetPtr& asset) override;
    bool photoBrowserSeletedAsset(QVPhotoBrowser* browser, const QVAssetPtr& asset) override;
    void photoBrowserDeseletedAsset(QVPhotoBrowser* browser, const QVAssetPtr& asset) override;
    void photoBrowserSeleteFullImage(QVPhotoBrowser* browser, bool fullImage) override;

private:
    bool isSelectedAsset(const QVAssetPtr& asset) const;
    std::shared_ptr<UICollectionView> collectionView_;
    std::shared_ptr<QVSendButton> sendButton_;
    UIBarButtonItemPtr previewItem_;
    std::shared_ptr<UIButton> previewButton_;
    std::shared_ptr<UIActivityIndicatorView> indicatorView_;
    std::shared_ptr<UIToolbar> toolbar_;
    std::shared_ptr<NSObject> changeObserver_;
};
