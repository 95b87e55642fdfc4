// The address editor, "zuderezado://addresseditor": adds a new address, or
// edits or deletes the one given as JSON text under "address". The opener's
// "updatedHandler" hears 1 after a save and 2 after a delete.
//
// The address is checked before anything is sent: a name, a mobile of 11
// characters (its length only; the server refuses one that is not all
// digits, and the member sees that refusal), a region, a detail address of
// allowed characters, at most 100 UTF-16 units (a longer one, as an older
// record may hold, is cut between whole characters). A failed save leaves
// the screen as the member filled it.
#pragma once

#include <memory>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVAddressManager/Editor/QVAddressEditorTableViewCell.h"
#include "QVAddressManager/Model/QVAddressModel.h"
#include "QVAddressManager/QVAddressRouting.h"
#include "QVAddressManager/Widgets/QVBottomEdgeButton.h"
#include "UIKit/UIScrollView.h"

class QVAddressEditorViewController : public JQBaseController, public LWRouteTargetProtocol {
    OBJC_CLASS(QVAddressEditorViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://addresseditor";
    static constexpr size_t kMaxDetailLength = 100;

    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();
    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    void saveAddress();
    void deleteAddress();

    unsigned long action() const { return action_; }
    const std::shared_ptr<QVAddressModel>& model() const { return model_; }
    const QVAddressUpdatedHandler& updatedBlock() const { return updatedBlock_; }
    const std::vector<std::shared_ptr<QVAddressEditorTableViewCell>>& cells() const { return cells_; }
    const std::shared_ptr<QVAddressEditorTableViewCell>& detailCell() const { return detailCell_; }
    const std::shared_ptr<QVAddressEditorTableViewCell>& defaultButtonCell() const { return defaultButtonCell_; }
    int32_t detailHeight() const { return detailHeight_; }
    const std::shared_ptr<UIScrollView>& contentView() const { return contentView_; }
    const std::shared_ptr<QVBottomEdgeButton>& saveButton() const { return saveButton_; }
    const std::shared_ptr<UIButton>& deleteButton() const { return deleteButton_; }

private:
    // The check that fails first, or nullopt when the address may be sent.
    std::optional<std::string> refusal() const;
    void configureRows();
    void moveDefaultRow();
    void detailContentHeightChanged(CGFloat height);
    void requestFailed(const NSErrorPtr& error);

    unsigned long action_ = 0;
    std::shared_ptr<QVAddressModel> model_ = std::make_shared<QVAddressModel>();
    QVAddressUpdatedHandler updatedBlock_;
    std::vector<std::shared_ptr<QVAddressEditorTableViewCell>> cells_;
    std::shared_ptr<QVAddressEditorTableViewCell> detailCell_, defaultButtonCell_;
    int32_t detailHeight_ = 0;
    std::shared_ptr<UIScrollView> contentView_;
    std::shared_ptr<QVBottomEdgeButton> saveButton_;
    std::shared_ptr<UIButton> deleteButton_;
};
