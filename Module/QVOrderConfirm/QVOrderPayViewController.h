// The checkout ("zuderezado://composeorder" with "items", the JSON text of the
// cart's goods lines; optional "shipAddressId", "bizId", "delivery",
// "selfPickUpSite"): composes the order, shows delivery method, address or
// pickup city, the stores and goods, invoice, prices and pay channel, lets
// the member change them, submits the order once and hands it to payment.
//
// It answers the invoice form ("QVInvoiceServiceProtocol", invoiceInfoUpdate:
// with the invoice dictionary in a std::any) and the pickup-city chooser
// ("QVOrderPickupCityFinishedProtocol", finishedPickup:) through QVMediator.
#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVOrderConfirm/QVOrderPayBatchModel.h"
#include "QVOrderConfirm/QVOrderPayCells.h"
#include "QVOrderConfirm/QVOrderPayView.h"
#include "QVStaticTableCellData/QVStaticTableCellData.h"

// A forward declaration is enough here because the class is named only inside a shared_ptr
// parameter. Code that reaches into the task needs its full header.
class NSURLSessionDataTask;

// These names are matched as text, so the compiler does not tie them to the code. The selector is
// the method name invoiceInfoUpdate plus a colon for its one argument; renaming the method leaves
// the text unchanged.
inline constexpr const char* kQVOrderInvoiceServiceName = "QVInvoiceServiceProtocol";
inline constexpr const char* kQVOrderInvoiceInfoUpdateSEL = "invoiceInfoUpdate:";
using QVOrderInvoiceInfoUpdateSig = void(const std::any& info);

class QVOrderPayViewController : public JQBaseController,
                                 public LWRouteTargetProtocol,
                                 public UITableViewDataSource,
                                 public UITableViewDelegate,
                                 public QVOrderPayBatchDelegate {
    OBJC_CLASS(QVOrderPayViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://composeorder";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    // Three states are possible: nullopt, a JSON null held in the optional, and real content.
    // Testing the optional alone does not separate the last two.
    std::optional<nlohmann::json> itemList;
    std::optional<std::string> bizId;
    std::optional<std::string> shipAddressIdFromDetailPage;
    // A plain integer has no empty state, so the initial -1 cannot be told from a -1 assigned
    // later.
    int64_t deliveryType = -1;
    std::optional<std::string> selfPickUpSite;
    // Null until assigned, as is payVia below, so check either before following it.
    std::shared_ptr<QVOrderPayBatchModel> batchModel;
    std::string transactionId;
    std::shared_ptr<QVOrderPayChannelModel> payVia;
    nlohmann::json invoiceSubmitDTO;
    std::optional<std::string> provinceCode;
    bool exposedInvoice = false;
    // Rows sit in inner vectors. Rebuilding or growing a vector invalidates references and
    // iterators into it, while a copied shared_ptr keeps its row alive.
    std::vector<std::vector<std::shared_ptr<QVStaticTableCellData>>> staticDataList;

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    void viewDidLoad() override;
    // Returns a reference to a shared_ptr, not a copy; copy it if the view must outlive this
    // controller.
    const std::shared_ptr<QVOrderPayView>& selfView();

    void refreshStaticDataWithAddressId(const std::optional<std::string>& addressId);
    void generateCells();
    void updateLimitedProvinceCode();
    std::string payViaTitle() const;
    void onLineAct(const id& sender);
    // Inside the body the parameter deliveryType hides the field of the same name, which is then
    // reachable only as this->deliveryType.
    void toCreateOrderAct(int64_t deliveryType, const std::shared_ptr<QVOrderPayChannelModel>& channel);
    void toPayOrder(const std::string& orderId);
    void popToOrderList();
    void showCustomError(const NSErrorPtr& error, const std::shared_ptr<NSURLSessionDataTask>& task);

    // Services and row handlers.
    void invoiceInfoUpdate(const std::any& info);
    void finishedPickup(const id& pickup);
    void didTapAddressCell(const id& cell, const id& data);
    void didTapPickupCell(const id& cell, const id& data);
    void didTapInvoiceCell(const id& cell, const id& data);
    void didTapPayViaCell(const id& cell, const id& data);
    void deliveryChanged(int64_t type);
    // Marked override, unlike the handlers above, so its signature must stay equal to the one in
    // the base.
    void open3rdPartyMap(const std::shared_ptr<QVOrderPayBatchStoreInfoModel>& store) override;

    // Reports submitting_ only. A false answer says nothing about submitted_, which has no
    // accessor here.
    bool isSubmitting() const { return submitting_; }
    std::shared_ptr<QVStaticTableCellData> rowAt(long section, long row) const;

    long numberOfSectionsInTableView(UITableView* tableView) override;
    long tableViewNumberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForHeaderInSection(UITableView* tableView, long section) override;
    CGFloat tableViewHeightForFooterInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView* tableView, long section) override;
    // The optional carries UIKit's nil answer: nullopt keeps the row from being selected, so
    // tableViewDidSelectRowAtIndexPath does not follow for it.
    std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

private:
    void composeWhenReady();
    std::shared_ptr<QVOrderPayView> selfView_;
    // The four flags start false and belong to one controller instance, so a new checkout screen
    // begins with nothing received, composed or submitted.
    bool routeReceived_ = false;
    bool composeStarted_ = false;
    bool submitting_ = false;
    bool submitted_ = false;
};
