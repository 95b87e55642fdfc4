/*
 * Draws the picker's tiles and carries their taps and questions upward. A tile asks its grid
 * through owner(), and the grid asks its own weakly held delegate, so previews travel up and the
 * answer whether a tile may be picked comes back down. Picking goes through the base class's
 * trySelect and tryDeselect, while selectedWithIndex and deselected change the tile's look.
 */
#include "JQUI/Media/JQAssetsPicker.h"

#include "Dispatch/Dispatch.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQStyle/JQStylePaletteColor.h"

OBJC_REGISTER(JQAssetsPickerCell);
OBJC_REGISTER(JQAssetsPicker);

JQAssetsPickerCell::JQAssetsPickerCell() {
    previewBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    previewBtn_->addActionForControlEvents([this](UIControl&) { previewBtnClicked(); }, UIControlEventTouchUpInside);
    checkBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    // With the 45 by 45 frame from layoutSubviews, insets of 15 on the left and bottom leave a 30
    // by 30 picture in the top right corner, while the whole 45 points take taps.
    checkBtn_->setImageEdgeInsets(UIEdgeInsetsMake(0, 15, 15, 0));
    checkBtn_->setAccessibilityLabel("assets_picker_check");
    // The buttons are the cell's own and never outlive it.
    checkBtn_->addActionForControlEvents([this](UIControl&) { checkBtnClicked(); }, UIControlEventTouchUpInside);
    cameraImageView_ = std::make_shared<UIImageView>();
    cameraImageView_->setContentMode(UIViewContentMode::ScaleAspectFit);
    cameraImageView_->setHidden(true);
    unavailableMaskView_ = std::make_shared<UIView>();
    unavailableMaskView_->setBackgroundColor(JQStylePaletteColor("white").colorWithAlphaComponent(0.4));
    // The masks lie above the buttons, so they must not take touches, or the tile under them could
    // not be tapped.
    unavailableMaskView_->setUserInteractionEnabled(false);
    unavailableMaskView_->setHidden(true);
    checkedMaskView_ = std::make_shared<UIView>();
    checkedMaskView_->setBackgroundColor(JQStylePaletteColor("blackmask").colorWithAlphaComponent(0.2));
    checkedMaskView_->setUserInteractionEnabled(false);
    checkedMaskView_->setHidden(true);
    // Order matters: the check button is added after the preview button, which fills the tile, and
    // so wins the taps in its corner.
    for (const auto& view : std::vector<std::shared_ptr<UIView>>{previewBtn_, checkBtn_, cameraImageView_,
                                                                unavailableMaskView_, checkedMaskView_})
        contentView()->addSubview(view);
    // The check box's pictures come a turn later and are applied the turn after.
    std::weak_ptr<UIButton> weakCheck = checkBtn_;
    // The button is held weakly because the cell may be gone before either turn runs. Until the
    // second turn the check box has no pictures.
    dispatch_async(dispatch_get_main_queue(), [weakCheck] {
        auto normal = UIImage_jq_imageNamed("returngoods_returns_checkbox_nor", "JQUI");
        auto selected = UIImage_jq_imageNamed("returngoods_returns_checkbox_selected", "JQUI");
        auto disabled = UIImage_jq_imageNamed("returngoods_returns_checkbox_disable", "JQUI");
        dispatch_async(dispatch_get_main_queue(), [weakCheck, normal, selected, disabled] {
            auto button = weakCheck.lock();
            if (!button) return;
            button->setImage(normal, UIControlStateNormal);
            button->setImage(selected, UIControlStateSelected);
            button->setImage(disabled, UIControlStateDisabled);
        });
    });
    cameraImageView_->setImage(UIImage_jq_imageNamed("common_ic_returns_camera", "JQUI"));
}

std::shared_ptr<JQAssetsPickerCellDelegate> JQAssetsPickerCell::owner() const {
    // Gives null when the delegate is gone or is of another kind, and callers must cope with that.
    return std::dynamic_pointer_cast<JQAssetsPickerCellDelegate>(delegate.lock());
}

void JQAssetsPickerCell::layoutSubviews() {
    LWAssetsPickerCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    previewBtn_->setFrame(b);
    // On a tile 120 wide the check button starts at x = 75, and the camera icon at (120 - 32) / 2
    // = 44.
    checkBtn_->setFrame(CGRectMake(b.size.width - 45, 0, 45, 45));
    cameraImageView_->setFrame(CGRectMake((b.size.width - 32) / 2, (b.size.height - 32) / 2, 32, 32));
    unavailableMaskView_->setFrame(b);
    checkedMaskView_->setFrame(b);
}

void JQAssetsPickerCell::setAssetItem(const LWAssetItemPtr& item) {
    auto camera = std::dynamic_pointer_cast<LWCameraAssetItem>(item);
    if (camera) camera->setImageName("common_ic_returns_camera");
    LWAssetsPickerCell::setAssetItem(item);
    // Cells are reused, so each property is set for both cases; setting it for the camera tile
    // alone would leave its look on the next asset.
    cameraImageView_->setHidden(!camera);
    previewBtn_->setHidden(bool(camera));
    checkBtn_->setHidden(bool(camera));
    contentImageView_->setHidden(bool(camera));
    contentView()->setBackgroundColor(JQStylePaletteColor(camera ? "gray1" : "white"));
    auto grid = owner();
    // A tile without a grid counts as pickable.
    const bool enabled = grid ? grid->assetsPickerCellIsEnable(this) : true;
    checkBtn_->setEnabled(enabled);
    // The camera tile is left unmasked whatever the grid answers.
    unavailableMaskView_->setHidden(camera || enabled);
}

// The index is not used: this tile shows that it is picked, not its number.
void JQAssetsPickerCell::selectedWithIndex(long) {
    checkBtn_->setSelected(true);
    checkedMaskView_->setHidden(false);
}

void JQAssetsPickerCell::deselected() {
    checkBtn_->setSelected(false);
    checkedMaskView_->setHidden(true);
}

void JQAssetsPickerCell::checkBtnClicked() {
    // The item's flag decides, not the button's look, which changes only once the selection
    // methods are called.
    if (assetItem_ && assetItem_->selected) {
        tryDeselect();
    } else {
        trySelect();
    }
}

void JQAssetsPickerCell::previewBtnClicked() {
    if (auto grid = owner()) grid->assetsPickerCellDidClickedPreview(this, assetItem_ ? assetItem_->asset : nullptr);
}

JQAssetsPicker::JQAssetsPicker(objc::Class* cellClass, LWAssetItemFactory itemFactory)
    : LWAssetsPickerView(cellClass ? cellClass : JQAssetsPickerCell::class_(), std::move(itemFactory)) {}

void JQAssetsPicker::assetsPickerCellDidClickedPreview(LWAssetsPickerCell* cell, const LWAssetPtr& asset) {
    if (auto owner = jqAssetsPickerDelegate.lock()) owner->assetsPickerAssetsPickerCellDidClickedPreview(this, cell, asset);
}

bool JQAssetsPicker::assetsPickerCellIsEnable(JQAssetsPickerCell* cell) {
    auto owner = jqAssetsPickerDelegate.lock();
    // Without a delegate every tile may be picked.
    return owner ? owner->assetsPickerCellIsEnable(cell) : true;
}
