// The routed photo picker "zuderezado://picker": the photos of one album in
// a four-column grid with a camera tile first, up to a limit; a drop-down
// album list under the title; a bottom bar with the count and "确定"; the
// camera tile opens the multi-photo capture view over the page. The chosen
// assets (in the order ticked, across album switches), or the photos taken,
// go to the route's JQImagePicking delegate after the assets the caller had
// chosen before; a page released without a result sends didCancelPicker.
//
// Albums are the photo library's collections (the camera roll first) read
// through the Photos classes, which stand in for the older album library on
// this platform; each album's count is of the page's kind of asset. The grid
// allows video clips of 3 to 30 seconds (a derived page may set its own).
// Every album row but the last has a bottom hairline; a reused cell that
// becomes the last row loses the one it had.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "JQUI/Capture/JQImagePicking.h"
#include "JQUI/Capture/JQPhotoCaptureView.h"
#include "JQUI/Media/JQAssetsPicker.h"
#include "JQUI/Views/JQButton.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "Media/PHAssetCollection.h"
#include "Media/PHPhotoLibrary.h"
#include "UIKit/UITableView.h"

inline constexpr const char* kJQImagePickerURL = "zuderezado://picker";

class JQImageAssetsPickerController : public JQBaseController,
                                      public LWRouteTargetProtocol,
                                      public JQPhotoCaptureViewDelegate,
                                      public PHPhotoLibraryChangeObserver,
                                      public JQAssetsPickerDelegate,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate {
    OBJC_CLASS(JQImageAssetsPickerController, JQBaseController)
public:
    ~JQImageAssetsPickerController() override;
    static std::string urlPath() { return kJQImagePickerURL; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillDisappear(bool animated) override;

    // The kind of asset shown (1 photos, 2 videos, 3 both) and the grid's cell.
    virtual long assetsType() const { return 1; }
    virtual objc::Class* assetCellClass() const { return JQAssetsPickerCell::class_(); }

    const std::shared_ptr<JQAssetsPicker>& assetsPicker() const { return assetsPicker_; }
    const std::shared_ptr<UITableView>& table() const { return table_; }
    const std::shared_ptr<UIView>& selectingView() const { return selectingView_; }
    const std::shared_ptr<JQButton>& finishButton() const { return finishButton_; }
    const std::shared_ptr<UILabel>& selectedInfo() const { return selectedInfo_; }
    const std::shared_ptr<UIButton>& titleButton() const { return titleButton_; }
    const std::vector<PHAssetCollectionPtr>& assetsGroups() const { return assetsGroups_; }
    void setAssetsGroups(std::vector<PHAssetCollectionPtr> groups);
    const std::vector<LWAssetPtr>& selectedImageAssets() const { return selectedImageAssets_; }
    unsigned long maxSelectedCount() const { return maxSelectedCount_; }
    const std::vector<LWAssetPtr>& hiddenAssets() const { return hiddenAssets_; }
    long status() const { return status_; }
    const std::string& currentID() const { return currentID_; }
    const std::string& cameraID() const { return cameraID_; }
    std::shared_ptr<JQImagePicking> delegate() const { return delegate_.lock(); }
    const std::shared_ptr<JQPhotoCaptureView>& kvCaptureView() const { return captureView_; }

    size_t selectedImagesCount() const { return selectedImageAssets_.size(); }
    void fold();
    void okClicked();
    void back();
    void didSelectImages(const std::vector<LWAssetPtr>& assets);
    std::string albumNameForGroupID(const std::string& groupID) const;

    // The grid.
    void assetsPickerDidFinishPickingWithAssets(LWAssetsPickerView* picker, const std::vector<LWAssetPtr>& assets) override;
    void assetsPickerDidCancelPicking(LWAssetsPickerView* picker) override {}
    void assetsPickerDidSelectAsset(LWAssetsPickerView* picker, const LWAssetPtr& asset) override;
    void assetsPickerDidDeselectAsset(LWAssetsPickerView* picker, const LWAssetPtr& asset) override;
    void assetsPickerDidExceedMaxSelectedCount(LWAssetsPickerView* picker) override;
    void assetsPickerCameraClicked(LWAssetsPickerView* picker) override;
    void assetsPickerAssetsPickerCellDidClickedPreview(JQAssetsPicker* picker, LWAssetsPickerCell* cell,
                                                       const LWAssetPtr& asset) override;
    bool assetsPickerCellIsEnable(JQAssetsPickerCell* cell) override;
    // The capture view.
    void mediaCaptureViewCloseBtnDidTapped(JQMediaCaptureView& view, const std::shared_ptr<UIButton>& button) override;
    void photoCaptureViewDidFinishCaptureWithImages(JQPhotoCaptureView& view,
                                                    const PHFetchResultPtr<PHAsset>& assets) override;
    // The album list.
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                   const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 95; }
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    // The library changed (any queue): the albums are read again on the main queue.
    void photoLibraryDidChange(const PHChange& change) override;

protected:
    // Builds the grid, the bottom bar and the album list once the library
    // may be read; a derived page adjusts the grid after it.
    virtual void loadSubviews();
    // Where the grid puts its camera tile; -1 for none.
    virtual long cameraItemIndex() const { return 0; }
    // The page leaves with a result: its release reports no cancel.
    void setBackDueSelection() { isBackDueSelection_ = true; }

private:
    void loadTitleView();
    void setTitleText(const std::string& title);
    void loadAssetPicker();
    void photoInit();
    void loadBottomBar();
    void loadTable();
    void presentPhotoPicker();
    void syncUI();
    void addSelected(const LWAssetPtr& asset);
    size_t countOf(const PHAssetCollectionPtr& group) const;

    std::shared_ptr<UITableView> table_;
    std::vector<PHAssetCollectionPtr> assetsGroups_;
    std::shared_ptr<UIView> bottomBar_;
    std::shared_ptr<JQButton> finishButton_;
    std::shared_ptr<UILabel> selectedInfo_;
    std::shared_ptr<UIView> selectingView_;
    std::shared_ptr<UIButton> titleButton_;
    std::string currentID_, cameraID_;
    std::vector<LWAssetPtr> selectedImageAssets_;
    std::shared_ptr<JQAssetsPicker> assetsPicker_;
    std::weak_ptr<JQImagePicking> delegate_;
    unsigned long maxSelectedCount_ = 0;
    std::vector<LWAssetPtr> hiddenAssets_;
    long status_ = 0;
    bool isBackDueSelection_ = false;
    std::shared_ptr<JQPhotoCaptureView> captureView_;
};
