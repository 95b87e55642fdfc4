// The list of the address book: loads the member's addresses, splits them
// into deliverable and out-of-range groups when an order's province is
// known, keeps the picked address in select mode, opens the editor for a
// row and reloads after it, and shows an empty or failure state.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQTableView.h"
#include "QVAddressManager/List/QVAddressTableViewCell.h"
#include "QVAddressManager/Model/QVAddressModel.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableView.h"

using QVAddressList = std::vector<std::shared_ptr<QVAddressModel>>;

// Create it with initWithType, then set the type and province before refresh, which reads them
// when it is called. The two types are separate: tableViewType() decides how the rows behave,
// type() what the request asks for.
class QVAddressTableView : public UIView, public UITableViewDataSource, public UITableViewDelegate {
    OBJC_CLASS(QVAddressTableView, UIView)
public:
    // 0 manage, 1 select.
    static std::shared_ptr<QVAddressTableView> initWithType(unsigned long type);
    // Leaves the subviews null, and layoutSubviews needs them; initWithType is what builds them.
    QVAddressTableView() = default;

    void refresh();
    void selectId(int32_t shipAddressId);
    // Null while nothing is picked. Otherwise it is the shared model itself, not a copy.
    std::shared_ptr<QVAddressModel> pickedModel() const { return selectedModel_; }
    // Forgets the pick without touching the model's selected flag or reloading the table.
    void onDelete() { selectedModel_ = nullptr; }

    unsigned long tableViewType() const { return tableViewType_; }
    int64_t type() const { return type_; }
    void setType(int64_t type) { type_ = type; }
    const std::optional<std::string>& provinceCode() const { return provinceCode_; }
    // Groups the loaded addresses again, but neither sends a request nor reloads the table.
    void setProvinceCode(std::optional<std::string> code);
    void setOnSelected(std::function<void()> block) { onSelected_ = std::move(block); }

    const QVAddressList& dataSource() const { return dataSource_; }
    // Replaces and splits the rows but measures no heights, and a row without one gets next to no
    // room. updateDataSource is the full path for a server list.
    void setDataSource(QVAddressList list);
    const QVAddressList& availableDataSource() const { return availableDataSource_; }
    const QVAddressList& notExpressableDataSource() const { return notExpressableDataSource_; }
    const std::shared_ptr<QVAddressModel>& selectedModel() const { return selectedModel_; }
    bool loadOnce() const { return loadOnce_; }
    const std::shared_ptr<JQTableView>& tableView() const { return tableView_; }
    const std::shared_ptr<UIView>& tipsView() const { return tipsView_; }
    const std::shared_ptr<UILabel>& titleView() const { return titleView_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }

    // 0 empty, 1 failure.
    void switchTipsViewTo(int state);
    void updateDataSource(const nlohmann::json& list);
    void layoutSubviews() override;

    // UITableViewDataSource / UITableViewDelegate
    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
    // Just above zero, so the grouped table does not fall back on its default footer spacing.
    CGFloat tableViewHeightForFooterInSection(UITableView*, long) override { return 0.01; }
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView*, long) override {
        return std::make_shared<UIView>();
    }

private:
    void split();
    void updateSelected();
    void pick(const std::shared_ptr<QVAddressModel>& model, const std::function<void(bool)>& completion);
    void edit(const std::shared_ptr<QVAddressModel>& model);
    const QVAddressList& group(long section) const;

    unsigned long tableViewType_ = 0;
    int64_t type_ = 0;
    std::optional<std::string> provinceCode_;
    // The two groups share their models with dataSource_, so a flag set through one list is seen
    // in the others.
    QVAddressList dataSource_, availableDataSource_, notExpressableDataSource_;
    std::shared_ptr<QVAddressModel> selectedModel_;
    // 0 means that no id is waiting, so an address with id 0 cannot be asked for.
    int32_t idToSelected_ = 0;
    // Keyed by shipAddressId and rebuilt on each load; addresses with the same id share the height
    // measured last.
    std::map<int32_t, CGFloat> heights_;
    // Set by the first updateDataSource, even for an empty list; a failed request leaves it as it
    // was.
    bool loadOnce_ = false;
    // Called after a new pick, not when the picked row is tapped again.
    std::function<void()> onSelected_;
    std::shared_ptr<JQTableView> tableView_;
    std::shared_ptr<UIView> tipsView_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> titleView_;
};
