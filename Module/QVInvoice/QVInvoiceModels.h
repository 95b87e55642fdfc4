// The invoice form's row models: each says which cell draws the row
// (cellType) and how tall it is. QVInvoiceJsonModel is the typed record of
// one invoice dictionary (the form itself works on the dictionaries).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class QVInvoiceBaseModel {
public:
    virtual ~QVInvoiceBaseModel() = default;
    int32_t cellType = 0;
    double cellHegiht = 52;
};
using QVInvoiceBaseModelPtr = std::shared_ptr<QVInvoiceBaseModel>;

// A label and a value, with an optional tip icon.
class QVInvoiceModel : public QVInvoiceBaseModel {
public:
    QVInvoiceModel() { cellType = 1; }
    std::string title, content;
    bool needFlag = false;
};

// A label and one or two choice buttons; chooseIndex (1 or 2) is the selected one.
class QVInvoiceChooseModel : public QVInvoiceBaseModel {
public:
    QVInvoiceChooseModel() { cellType = 2; }
    std::string title, title1, title2;
    int32_t chooseIndex = 1;
};

// An optional label, a text field and an optional tip icon; edits are
// reported under `key`.
class QVInvoiceEditerModel : public QVInvoiceBaseModel {
public:
    QVInvoiceEditerModel() { cellType = 3; }
    std::string key, placeHolder, text, title;
    bool needFlag = false;
};

// A block of small grey text; its height comes from getCellHeight().
class QVInvoiceTipsModel : public QVInvoiceBaseModel {
public:
    QVInvoiceTipsModel() { cellType = 4, cellHegiht = 0; }
    std::string content;
    // The content's height at the system font of size 12 in the screen
    // width less 30, plus 20.
    void getCellHeight();
};

// An empty band between groups of rows.
class QVInvoiceLineModel : public QVInvoiceBaseModel {
public:
    QVInvoiceLineModel() { cellType = 99, cellHegiht = 12; }
};

struct QVInvoiceJsonModel {
    std::string bankAccount, content, depositBank, email, mobile, orderId, price, registeredAddress, registeredMobile;
    int32_t shipAddressId = 0;
    std::string taxNumber, title;
    int32_t titleType = 0, type = 0;
    std::string invoiceAddress;

    static std::shared_ptr<QVInvoiceJsonModel> modelWithJSON(const nlohmann::json& object);
};
