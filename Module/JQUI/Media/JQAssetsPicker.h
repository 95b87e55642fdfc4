// The asset grid of the app's photo and video picker pages: each tile has a
// check box in its top right corner, a preview button over the whole tile,
// a camera icon on the camera tile, a light mask over tiles that may not be
// picked and a dark mask over picked ones. The grid asks its owner whether a
// tile may be picked and passes on preview taps; it keeps the video clip
// limits for the video tile of the video page.
#pragma once

#include <memory>

#include "LWUI/Assets/LWAssetsPickerCell.h"
#include "LWUI/Assets/LWAssetsPickerView.h"
#include "UIKit/UIButton.h"

class JQAssetsPickerCell;
class JQAssetsPicker;

class JQAssetsPickerCellDelegate : public LWAssetPickerCellDelegate {
public:
    double allowedMaxVideoClipDuration = 0;
    double allowedMinVideoClipDuration = 0;
    long allowedMaxVideoClipFileSize = 0;
    // Any tile of the grid may ask for its asset to be opened (the video page's
    // tiles are not check-box tiles).
    virtual void assetsPickerCellDidClickedPreview(LWAssetsPickerCell* cell, const LWAssetPtr& asset) {}
    virtual bool assetsPickerCellIsEnable(JQAssetsPickerCell* cell) { return true; }
};

class JQAssetsPickerDelegate : public LWAssetsPickerDelegate {
public:
    virtual void assetsPickerAssetsPickerCellDidClickedPreview(JQAssetsPicker* picker, LWAssetsPickerCell* cell,
                                                               const LWAssetPtr& asset) = 0;
    virtual bool assetsPickerCellIsEnable(JQAssetsPickerCell* cell) = 0;
};

class JQAssetsPickerCell : public LWAssetsPickerCell {
    OBJC_CLASS(JQAssetsPickerCell, LWAssetsPickerCell)
public:
    JQAssetsPickerCell();
    void setAssetItem(const LWAssetItemPtr& item) override;
    void selectedWithIndex(long index) override;
    void deselected() override;
    void layoutSubviews() override;
    void checkBtnClicked();
    void previewBtnClicked();

    const std::shared_ptr<UIButton>& previewBtn() const { return previewBtn_; }
    const std::shared_ptr<UIButton>& checkBtn() const { return checkBtn_; }
    const std::shared_ptr<UIImageView>& cameraImageView() const { return cameraImageView_; }
    const std::shared_ptr<UIView>& unavailableMaskView() const { return unavailableMaskView_; }
    const std::shared_ptr<UIView>& checkedMaskView() const { return checkedMaskView_; }

private:
    std::shared_ptr<JQAssetsPickerCellDelegate> owner() const;
    std::shared_ptr<UIButton> previewBtn_, checkBtn_;
    std::shared_ptr<UIImageView> cameraImageView_;
    std::shared_ptr<UIView> unavailableMaskView_, checkedMaskView_;
};

class JQAssetsPicker : public LWAssetsPickerView, public JQAssetsPickerCellDelegate {
    OBJC_CLASS(JQAssetsPicker, LWAssetsPickerView)
public:
    explicit JQAssetsPicker(objc::Class* cellClass = nullptr, LWAssetItemFactory itemFactory = nullptr);
    std::weak_ptr<JQAssetsPickerDelegate> jqAssetsPickerDelegate;
    bool selectedFull = false;

    void assetsPickerCellDidClickedPreview(LWAssetsPickerCell* cell, const LWAssetPtr& asset) override;
    bool assetsPickerCellIsEnable(JQAssetsPickerCell* cell) override;
    // The grid's own cell answers go to the base grid.
    bool shouldSelectAssetsPickerCell(LWAssetsPickerCell* cell) override { return LWAssetsPickerView::shouldSelectAssetsPickerCell(cell); }
    bool shouldDeselectAssetsPickerCell(LWAssetsPickerCell* cell) override { return true; }
    void didSelectAssetsPickerCell(LWAssetsPickerCell* cell) override { LWAssetsPickerView::didSelectAssetsPickerCell(cell); }
    void didDeselectAssetsPickerCell(LWAssetsPickerCell* cell) override { LWAssetsPickerView::didDeselectAssetsPickerCell(cell); }
};
