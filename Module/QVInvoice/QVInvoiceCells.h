// The cells of the invoice form's rows, one per row model (QVInvoiceModels.h):
// display, choice, editable, tip and gap. The form picks the cell by the
// model's cellType and binds it; cells report taps and finished edits
// through QVInvoiceCellDelegate.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "QVInvoice/QVInvoiceModels.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIImageView.h"
#include "UIKit/UILabel.h"
#include "UIKit/UITableViewCell.h"
#include "UIKit/UITextField.h"

// What a cell tells its owner. Cells hold it weakly, so the owner must be kept alive elsewhere. A
// call may rebuild the table's rows before it returns, as the invoice form does for a choice.
class QVInvoiceCellDelegate {
public:
    virtual ~QVInvoiceCellDelegate() = default;
    // {"chooseTitle": text} from a choice row, or {key: text} when an
    // editable row's editing ends.
    virtual void invoiceCellClicked(const nlohmann::json& info) = 0;
    // The title of the row whose tip icon was tapped.
    virtual void invoiceIconClicked(const std::string& title) = 0;
};

// Common base of the row cells: it holds the weak delegate and makes and places the pieces several
// rows share. A subclass makes its pieces in its constructor and overrides bind to fill them.
class QVBaseInvoiceCell : public UITableViewCell {
    OBJC_CLASS(QVBaseInvoiceCell, UITableViewCell)
public:
    QVBaseInvoiceCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : UITableViewCell(style, std::move(reuseIdentifier)) {}
    // Set again whenever the form hands out a cell that reports, whether new or reused.
    void setDelegate(const std::shared_ptr<QVInvoiceCellDelegate>& delegate) { delegate_ = delegate; }
    // Does nothing by default, which suits a row without content. An override must set everything
    // that differs between rows, since a reused cell still shows its last one.
    virtual void bind(const QVInvoiceBaseModelPtr&) {}

protected:
    // Null when no delegate was set or it is already gone, so test the result before each call.
    std::shared_ptr<QVInvoiceCellDelegate> delegate() const { return delegate_.lock(); }
    // The shared pieces: a row title at (20, 16), the tip icon, the separator.
    std::shared_ptr<UILabel> makeTitleLabel();
    // `tapped` runs on every tap, so let it read the cell's current state instead of values
    // captured early.
    std::shared_ptr<UIImageView> makeTipIcon(const std::function<void()>& tapped);
    std::shared_ptr<UIView> makeSeparator();
    // Call it after the label's text is set; the width is measured from it.
    void placeTitle(const std::shared_ptr<UILabel>& label);
    // Either pointer may be null and is then left out.
    void placeSeparatorAndIcon(const std::shared_ptr<UIView>& separator, const std::shared_ptr<UIImageView>& icon);

private:
    std::weak_ptr<QVInvoiceCellDelegate> delegate_;
};

// Read-only row: a value beside its title, or in the title's place when that is empty.
class QVInVoiceShowNameCell : public QVBaseInvoiceCell {
    OBJC_CLASS(QVInVoiceShowNameCell, QVBaseInvoiceCell)
public:
    explicit QVInVoiceShowNameCell(std::string reuseIdentifier = "QVInVoiceShowNameCell");
    void bind(const QVInvoiceBaseModelPtr& model) override;
    void layoutSubviews() override;
    const std::shared_ptr<UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<UILabel>& valueLabel() const { return value_; }
    const std::shared_ptr<UIImageView>& tipIcon() const { return icon_; }

private:
    // Shared with the form's row list; null before the first bind or after one with another model
    // type. Layout and the icon's tap read it.
    std::shared_ptr<QVInvoiceModel> model_;
    std::shared_ptr<UILabel> title_, value_;
    std::shared_ptr<UIView> separator_;
    std::shared_ptr<UIImageView> icon_;
};

// Row with one or two buttons, one of them selected. It places its pieces in bind and has no
// layout override.
class QVInvoiceButtonChooseCell : public QVBaseInvoiceCell {
    OBJC_CLASS(QVInvoiceButtonChooseCell, QVBaseInvoiceCell)
public:
    explicit QVInvoiceButtonChooseCell(std::string reuseIdentifier = "QVInvoiceButtonChooseCell");
    void bind(const QVInvoiceBaseModelPtr& model) override;
    // Restyles the two buttons and reports the text of the tapped one, unless it is already the
    // selected one.
    void buttonTapped(UIButton& button);
    const std::shared_ptr<UIButton>& button1() const { return button1_; }
    const std::shared_ptr<UIButton>& button2() const { return button2_; }
    int32_t chooseIndex() const { return chooseIndex_; }

private:
    void select(UIButton& selected, UIButton& other);
    // The index from the last bind, not from the last tap.
    int32_t chooseIndex_ = 1;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIButton> button1_, button2_;
    std::shared_ptr<UIView> separator_;
};

// Row with a text field. The cell is the field's own delegate, so it learns when editing ends and
// passes the text on under the model's key.
class QVInvoiceEditCell : public QVBaseInvoiceCell, public UITextFieldDelegate {
    OBJC_CLASS(QVInvoiceEditCell, QVBaseInvoiceCell)
public:
    explicit QVInvoiceEditCell(std::string reuseIdentifier = "QVInvoiceEditCell");
    void bind(const QVInvoiceBaseModelPtr& model) override;
    void layoutSubviews() override;
    const std::shared_ptr<UITextField>& textField() const { return field_; }
    const std::shared_ptr<UILabel>& titleLabel() const { return title_; }
    const std::shared_ptr<UIImageView>& tipIcon() const { return icon_; }

    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidEndEditing(UITextField* textField) override;

private:
    // Supplies the key for the report, and the title and icon flag for the layout; while it is
    // null, edits are not reported.
    std::shared_ptr<QVInvoiceEditerModel> model_;
    std::shared_ptr<UITextField> field_;
    std::shared_ptr<UIView> separator_;
    std::shared_ptr<UILabel> title_;
    std::shared_ptr<UIImageView> icon_;
};

// Wrapped text that fills the row less fixed margins. The row's height comes from the model, so
// the margins in both must agree.
class QVInvoiceTipsCell : public QVBaseInvoiceCell {
    OBJC_CLASS(QVInvoiceTipsCell, QVBaseInvoiceCell)
public:
    explicit QVInvoiceTipsCell(std::string reuseIdentifier = "QVInvoiceTipsCell");
    void bind(const QVInvoiceBaseModelPtr& model) override;
    void layoutSubviews() override;
    const std::shared_ptr<UILabel>& tipsLabel() const { return label_; }

private:
    std::shared_ptr<UILabel> label_;
};

// Coloured band between groups; the form returns it without binding it or setting a delegate.
class QVInvoiceLineCell : public QVBaseInvoiceCell {
    OBJC_CLASS(QVInvoiceLineCell, QVBaseInvoiceCell)
public:
    explicit QVInvoiceLineCell(std::string reuseIdentifier = "QVInvoiceLineCell");
};
