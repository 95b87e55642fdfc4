/*
 * Turns the address list from the server into two table sections and tracks which address is
 * picked. refresh sends the request, updateDataSource builds the models and row heights,
 * setDataSource and split sort them into groups, and the table callbacks read those through
 * group(). The pick lives both in selectedModel_ and in the model's own selected flag, so code
 * that moves it must change both. Each load makes new model objects, so a pick is carried across
 * loads by shipAddressId, while taps compare pointers.
 */
#include "QVAddressManager/List/QVAddressTableView.h"

#include <limits>

#include "Graphics/NSParagraphStyle.h"
#include "JQPodBundle/NSBundle+JQPodBundle.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "Kits/Bugly/Bugly.h"
#include "QVAddressManager/Editor/QVAddressEditorViewController.h"
#include "QVAddressManager/Model/QVAddressRequests.h"
#include "QVAddressManager/QVAddressRouting.h"
#include "QVAddressManager/QVAddressStyle.h"
#include "QVNetworking/QVServerCodes.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIWindow.h"

OBJC_REGISTER(QVAddressTableView);

namespace {
constexpr const char* kCellIdentifier = "QVAddressTableViewCell";
// The smallest positive value, not a negative one: a grouped table can take a height of 0 as a
// request for its default spacing.
constexpr CGFloat kNoHeight = std::numeric_limits<CGFloat>::min();
}  // namespace

// The setup is here and not in the constructor because the table needs a shared pointer to the
// view as its data source and delegate.
std::shared_ptr<QVAddressTableView> QVAddressTableView::initWithType(unsigned long type) {
    auto view = std::make_shared<QVAddressTableView>();
    view->tableViewType_ = type;
    view->tableView_ = std::make_shared<JQTableView>(CGRectZero, UITableViewStyle::Grouped);
    view->tableView_->setBackgroundColor(QVAddressColor("F8F8F8"));
    view->tableView_->registerClassForCellReuseIdentifier<QVAddressTableViewCell>(kCellIdentifier);
    view->tableView_->setDataSource(view);
    view->tableView_->setDelegate(view);
    view->setBackgroundColor(QVAddressColor("F8F8F8"));
    view->addSubview(view->tableView_);

    view->tipsView_ = std::make_shared<UIView>();
    view->tipsView_->setBackgroundColor(QVAddressColor("F8F8F8"));
    view->tipsView_->setHidden(true);
    view->imageView_ = std::make_shared<UIImageView>();
    view->titleView_ = std::make_shared<UILabel>();
    view->titleView_->setFont(UIFont::systemFontOfSize(20));
    view->titleView_->setTextColor(QVAddressColor("333333"));
    view->titleView_->setTextAlignment(NSTextAlignmentCenter);
    view->titleView_->setText("当前地址列表为空");
    view->tipsView_->addSubview(view->imageView_);
    view->tipsView_->addSubview(view->titleView_);
    view->addSubview(view->tipsView_);
    return view;
}

void QVAddressTableView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // The table starts 30 points above the view and is 30 taller, so its bottom edge still meets
    // the view's: -30 + (h + 30) = h.
    tableView_->setFrame(CGRectMake(0, -30, b.size.width, b.size.height + 30));
    CGFloat bottom = 44 + 20;
    if (auto window = UIApplication::keyWindow()) bottom += window->safeAreaInsets().bottom;
    tableView_->setContentInset(UIEdgeInsetsMake(12, 0, bottom, 0));
    tipsView_->setFrame(b);
    imageView_->setFrame(CGRectMake((b.size.width - 124) / 2, 150, 124, 124));
    titleView_->setFrame(CGRectMake(0, 150 + 124 + 18, b.size.width, 30));
}

// Any other state leaves the image and text alone. Only the content changes here; callers show or
// hide tipsView_ themselves.
void QVAddressTableView::switchTipsViewTo(int state) {
    if (state == 0) {
        imageView_->setImage(UIImage_jq_imageNamed("empty_icon_address", "QVAddressManager"));
        titleView_->setText("暂无地址信息");
    } else if (state == 1) {
        imageView_->setImage(UIImage_jq_imageNamed("address_failure_network", "QVAddressManager"));
        titleView_->setText("网络请求失败");
    }
}

void QVAddressTableView::refresh() {
    jq_showLoading(self_as<UIView>());
    auto request = std::make_shared<QVAddressListRequest>();
    request->type = type_;
    if (type_ == 1) request->provinceId = provinceCode_;
    // Weak, so a running request does not keep a closed list alive; its late answer is dropped.
    std::weak_ptr<QVAddressTableView> weak = self_as<QVAddressTableView>();
    request->startWithSuccess(
        [weak](const auto&, const auto&, const std::any& data) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self);
            auto list = QVDataObject<QVAddressListModel>(data);
            self->updateDataSource(list ? list->list : nlohmann::json::array());
        },
        [weak](const auto&, const NSErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            jq_hideLoading(self);
            // The rows of the last load stay in the lists behind this view, and the next load that
            // brings an address hides it again.
            self->tipsView_->setHidden(false);
            self->switchTipsViewTo(1);
            if (error && error->code == kQVNetShowMessageCode) showToastWithText(self, error->domain);
            Bugly::reportError(error);
        });
}

void QVAddressTableView::updateDataSource(const nlohmann::json& list) {
    QVAddressList addresses;
    heights_.clear();
    for (const auto& element : list) {
        auto model = QVAddressModel::modelWithJSON(element);
        // An element that is not an object still gets a blank model, so there is one row for each
        // element.
        if (!model) model = std::make_shared<QVAddressModel>();
        // 53 is the card around the address text: 15 + 18 + 3 above it, as the cell lays it out,
        // and 17 below. An address 16 high gives a row of 69.
        heights_[model->shipAddressId] = QVAddressTableViewCell::heightOfAddress(*model) + 53;
        addresses.push_back(model);
    }
    // Worked out before loadOnce_ and dataSource_ change below, since it asks about the previous
    // load. In select mode, a load of [] followed by a load of one address picks that address; the
    // very first load picks nothing this way.
    const bool afterEmptyList = loadOnce_ && tableViewType_ == 1 && !selectedModel_ && dataSource_.empty();
    loadOnce_ = true;
    setDataSource(addresses);
    tipsView_->setHidden(!dataSource_.empty());
    if (dataSource_.empty()) {
        selectedModel_ = nullptr;
        switchTipsViewTo(0);
    }
    // The pick still points to a model of the previous load. It moves to the new object with the
    // same id, because pick compares pointers and would otherwise take a tap on the picked row for
    // a new choice.
    if (selectedModel_) {
        for (const auto& model : dataSource_)
            if (model->shipAddressId == selectedModel_->shipAddressId) {
                selectedModel_ = model;
                model->selected = true;
                break;
            }
    }
    if (afterEmptyList && !dataSource_.empty() && !selectedModel_) {
        selectedModel_ = dataSource_.front();
        selectedModel_->selected = true;
    }
    // An id waiting from selectId is applied here and wins over the automatic pick above. The call
    // returns early in manage mode, so the separate reload is needed there.
    updateSelected();
    tableView_->reloadData();
}

void QVAddressTableView::setDataSource(QVAddressList list) {
    dataSource_ = std::move(list);
    split();
}

void QVAddressTableView::setProvinceCode(std::optional<std::string> code) {
    provinceCode_ = std::move(code);
    split();
}

// The province code is not compared with anything: having one turns grouping on, and each model's
// grey flag chooses the group. Without a code, grey is ignored and every address is available.
void QVAddressTableView::split() {
    if (!provinceCode_) {
        availableDataSource_ = dataSource_;
        return;
    }
    availableDataSource_.clear();
    notExpressableDataSource_.clear();
    for (const auto& model : dataSource_) (model->grey ? notExpressableDataSource_ : availableDataSource_).push_back(model);
}

// May be called before the list is loaded: in select mode the id waits in idToSelected_ and each
// updateDataSource tries it again until a model matches.
void QVAddressTableView::selectId(int32_t shipAddressId) {
    idToSelected_ = shipAddressId;
    updateSelected();
}

void QVAddressTableView::updateSelected() {
    if (tableViewType_ == 0) return;
    if (idToSelected_ != 0) {
        if (selectedModel_) selectedModel_->selected = false;
        selectedModel_ = nullptr;
        for (const auto* groupList : {&availableDataSource_, &notExpressableDataSource_}) {
            for (const auto& model : *groupList)
                if (model->shipAddressId == idToSelected_) {
                    selectedModel_ = model;
                    break;
                }
            // The break above leaves just the inner loop; this one keeps the second group from
            // replacing the match.
            if (selectedModel_) break;
        }
        // Used up once found, so later reloads keep what the member taps instead of jumping back
        // to this id.
        if (selectedModel_) idToSelected_ = 0;
    }
    if (selectedModel_) selectedModel_->selected = true;
    tableView_->reloadData();
}

// The reference is to a member that split rebuilds, so do not hold it across a load.
const QVAddressList& QVAddressTableView::group(long section) const {
    return section == 0 ? availableDataSource_ : notExpressableDataSource_;
}

long QVAddressTableView::tableViewNumberOfRowsInSection(UITableView*, long section) {
    return static_cast<long>(group(section).size());
}

std::shared_ptr<UITableViewCell> QVAddressTableView::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                   const NSIndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCell<QVAddressTableViewCell>(kCellIdentifier);
    if (!cell) cell = std::make_shared<QVAddressTableViewCell>();
    const auto& list = group(indexPath.section());
    const auto row = static_cast<size_t>(indexPath.row());
    if (row >= list.size()) return cell;
    const auto model = list[row];
    const unsigned long mode = tableViewType_ == 0 ? QVAddressTableViewCell::kManage
                               : indexPath.section() == 1 ? QVAddressTableViewCell::kOutOfRange
                                                          : QVAddressTableViewCell::kSelect;
    // The cell stores these callbacks and the table holds the cell, so a strong pointer would form
    // a cycle that keeps the view alive.
    std::weak_ptr<QVAddressTableView> weak = self_as<QVAddressTableView>();
    cell->config(
        model, mode,
        [weak](const std::shared_ptr<QVAddressModel>& picked, std::function<void(bool)> completion) {
            if (auto self = weak.lock()) self->pick(picked, completion);
        },
        [weak, model] {
            if (auto self = weak.lock()) self->edit(model);
        },
        row == 0, row + 1 == list.size());
    return cell;
}

// A tap on the row already picked confirms it: nothing flips and the screen is popped. Otherwise
// the old model's flag is cleared, completion(true) has the cell flip the new one's, and the
// reload redraws both rows before onSelected_ is called.
void QVAddressTableView::pick(const std::shared_ptr<QVAddressModel>& model, const std::function<void(bool)>& completion) {
    if (selectedModel_ && selectedModel_ == model) {
        completion(false);
        JQRouter::instance()->popViewControllerAnimated(true);
        return;
    }
    if (selectedModel_) selectedModel_->selected = false;
    completion(true);
    selectedModel_ = model;
    tableView_->reloadData();
    if (onSelected_) onSelected_();
}

void QVAddressTableView::edit(const std::shared_ptr<QVAddressModel>& model) {
    std::weak_ptr<QVAddressTableView> weak = self_as<QVAddressTableView>();
    QVAddressRouteParams params;
    params["address"] = model->toJSONString();
    params["updatedHandler"] = QVAddressUpdatedHandler([weak](unsigned long result) {
        auto self = weak.lock();
        if (!self) return;
        // Dropped before the reload, so updateDataSource has no old pick to carry over.
        if (result == 2) self->selectedModel_ = nullptr;
        if (result == 1 || result == 2) self->refresh();
    });
    QVAddressPushURL(QVAddressEditorViewController::kURLPath, std::move(params));
}

CGFloat QVAddressTableView::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    const auto& list = group(indexPath.section());
    const auto row = static_cast<size_t>(indexPath.row());
    if (row >= list.size()) return kNoHeight;
    auto it = heights_.find(list[row]->shipAddressId);
    return it == heights_.end() ? kNoHeight : it->second;
}

CGFloat QVAddressTableView::tableViewHeightForHeaderInSection(UITableView*, long section) {
    return section == 1 && !notExpressableDataSource_.empty() ? 48 : kNoHeight;
}

std::shared_ptr<UIView> QVAddressTableView::tableViewViewForHeaderInSection(UITableView* tableView, long section) {
    auto header = std::make_shared<UIView>();
    // The same test as in tableViewHeightForHeaderInSection, so the title and its 48 points come
    // and go together; change both or neither.
    if (section != 1 || notExpressableDataSource_.empty()) return header;
    header->setFrame(CGRectMake(0, 0, tableView->bounds().size.width, 48));
    header->setBackgroundColor(QVAddressColor("F8F8F8"));
    auto label = std::make_shared<UILabel>(CGRectMake(15, 20, tableView->bounds().size.width - 15, 48 - 20 - 12));
    label->setText("以下地址不在配送范围内");
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextColor(QVAddressColor("7F7F7F"));
    header->addSubview(label);
    return header;
}
