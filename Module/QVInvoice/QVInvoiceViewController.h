// The invoice form ("zuderezado://invoice"): the checkout (or an order)
// opens it with "invoiceIntiInfo", the JSON text of the proposed invoice
// settings. The member picks the kind (personal, company or VAT special),
// fills in its fields and submits; the form checks them, asks for
// confirmation and sends the invoice as a temporary one (no order yet) or
// as the invoice of the order. On success the whole updated settings go
// back through "QVInvoiceServiceProtocol" and the form closes.
//
// One submission runs at a time. An emptied field counts as empty (its old
// value is not sent). A route whose "orderId" is present but not a whole
// positive number is not sent anywhere: the form refuses to submit rather
// than file the invoice without its order. A transport failure shows a
// message of its own, never the network layer's error text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JQUI/Base/JQBaseController.h"
#include "LWRouter/LWContainerViewController.h"
#include "LWRouter/LWControllerRouterConfig.h"
#include "LWRouter/LWRouteTargetProtocol.h"
#include "QVInvoice/QVInvoiceCells.h"
#include "QVInvoice/QVInvoiceModels.h"
#include "UIKit/UIButton.h"
#include "UIKit/UITableView.h"

class QVInvoiceViewController : public JQBaseController,
                                public LWRouteTargetProtocol,
                                public QVInvoiceCellDelegate,
                                public UITableViewDataSource,
                                public UITableViewDelegate {
    OBJC_CLASS(QVInvoiceViewController, JQBaseController)
public:
    static constexpr const char* kURLPath = "zuderezado://invoice";
    static constexpr const char* kTransportFailureMessage = "网络异常，请稍后重试";
    static constexpr const char* kBadOrderMessage = "订单信息有误，请返回重新打开";
    static std::string urlPath() { return kURLPath; }
    static std::shared_ptr<LWControllerRouterConfig> configureRouter();

    void receiveRoute(const std::shared_ptr<LWControllerRouteParam>& param) override;
    // The same reading from the route's text (what receiveRoute hands on).
    void readInvoiceIntiInfo(const std::string& text);
    void viewDidLoad() override;

    void buildPersonalForm();
    void buildCompanyForm();
    void buildTaxForm();
    void submitClicked();
    // The confirmed submission (the alert's "确定").
    void sendInvoice();

    void invoiceCellClicked(const nlohmann::json& info) override;
    void invoiceIconClicked(const std::string& title) override;

    long tableViewNumberOfRowsInSection(UITableView*, long) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath) override;
    CGFloat tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView*) override;

    const nlohmann::json& invoiceInit() const { return invoiceInit_; }
    const std::optional<nlohmann::json>& normalJsonDict() const { return normalJsonDict_; }
    const std::optional<nlohmann::json>& taxJsonDict() const { return taxJsonDict_; }
    int32_t submitType() const { return submitType_; }
    int64_t orderId() const { return orderId_; }
    bool editEnable() const { return editEnable_; }
    bool emailEnable() const { return emailEnable_; }
    bool isSubmitting() const { return submitting_; }
    const std::vector<QVInvoiceBaseModelPtr>& cellDataList() const { return cellDataList_; }
    const std::shared_ptr<UITableView>& tableView();
    const std::shared_ptr<UIButton>& submitButton() const { return submitButton_; }

private:
    nlohmann::json orderParameters() const;
    std::optional<std::string> firstFailingCheck() const;
    void addChooseRow(const std::string& title, const std::string& first, const std::string& second, int32_t index);
    void addEditRow(const nlohmann::json* dict, const std::string& title, const std::string& key,
                    const std::string& placeholder, bool needFlag = false);
    void addShowRow(const nlohmann::json* dict, const std::string& title, const std::string& key, bool needFlag);
    void addGap();
    void buildFormOfSubmitType();
    void recordShowEvents();
    void finishForm(int32_t kind);

    nlohmann::json invoiceInit_ = nlohmann::json::object();
    std::optional<nlohmann::json> normalJsonDict_;
    std::optional<nlohmann::json> taxJsonDict_;
    int32_t submitType_ = 0;
    int64_t orderId_ = 0;
    bool orderIdRefused_ = false;
    bool editEnable_ = false;
    bool emailEnable_ = false;
    bool submitting_ = false;
    bool routeReceived_ = false;
    bool showRecorded_ = false;
    std::vector<QVInvoiceBaseModelPtr> cellDataList_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIButton> submitButton_;
};
