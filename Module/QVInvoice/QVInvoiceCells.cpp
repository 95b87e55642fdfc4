/*
 * Builds the invoice form's rows as table cells: each constructor makes the subviews once, and
 * bind then fills them from a row model, so a reused cell can show another row. A bind casts the
 * base model to the type its cell draws and stops if it is another type. Most positions are worked
 * out in layoutSubviews, because they depend on the bound texts; the choice row sets its frames in
 * bind instead. Taps and finished edits go to the delegate, which is held weakly and checked at
 * each use.
 */
#include "QVInvoice/QVInvoiceCells.h"

#include <algorithm>

#include "Graphics/CGContext.h"
#include "JQFoundation/JQImageContext.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Views/UIView+JQActionHandler.h"
#include "QVFoundation/NSString+QVTextSize.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVBaseInvoiceCell);
OBJC_REGISTER(QVInVoiceShowNameCell);
OBJC_REGISTER(QVInvoiceButtonChooseCell);
OBJC_REGISTER(QVInvoiceEditCell);
OBJC_REGISTER(QVInvoiceTipsCell);
OBJC_REGISTER(QVInvoiceLineCell);

namespace {
CGFloat invoiceScreenWidth() { return UIScreen::mainScreen()->bounds().size.width; }
UIColor code(const char* hex) { return UIColor_colorWithHexString(hex, 1); }

// The style's own icon wins and is looked up on each call; the drawn one is made once, on first
// need, and shared afterwards.
std::shared_ptr<UIImage> tipImage() {
    if (auto image = JQStyleSpec::getImageWithName("Invoice_tips_icon")) return image;
    static const std::shared_ptr<UIImage> drawn = [] {
        jqf::ImageContext context(CGSizeMake(14, 14), false, 0);
        const auto& c = context.context();
        CGContextSetRGBStrokeColor(c, 0.6, 0.6, 0.6, 1);
        CGContextSetLineWidth(c, 1);
        // Inset by half the line width, so the 1 point stroke covers 0 to 14 and is not clipped at
        // the image's edge.
        CGContextStrokeEllipseInRect(c, CGRectMake(0.5, 0.5, 13, 13));
        CGContextSetRGBFillColor(c, 0.6, 0.6, 0.6, 1);
        // Bar and dot of an "i", both centred on x = 7 (6.25 + 1.5 / 2).
        CGContextFillRect(c, CGRectMake(6.25, 6, 1.5, 5));
        CGContextFillRect(c, CGRectMake(6.25, 3, 1.5, 1.5));
        return context.image();
    }();
    return drawn;
}

// Gives null for a null model as well as for one of another type, so each caller tests the result
// before using it.
template <class T>
std::shared_ptr<T> as(const QVInvoiceBaseModelPtr& model) {
    return std::dynamic_pointer_cast<T>(model);
}
}  // namespace

// ------------------------------------------------------------ shared pieces

std::shared_ptr<UILabel> QVBaseInvoiceCell::makeTitleLabel() {
    auto label = std::make_shared<UILabel>();
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(code("999999"));
    contentView()->addSubview(label);
    return label;
}

std::shared_ptr<UIImageView> QVBaseInvoiceCell::makeTipIcon(const std::function<void()>& tapped) {
    auto icon = std::make_shared<UIImageView>(tipImage());
    // Image views ignore touches by default in UIKit; without this the tap action below would not
    // fire.
    icon->setUserInteractionEnabled(true);
    icon->setAccessibilityLabel("提示");
    // The handler keeps its own copy of `tapped`, so whatever that captures must stay valid as
    // long as the icon can be tapped.
    addTapActionWithBlock(icon, [tapped](UIGestureRecognizer&) { tapped(); });
    contentView()->addSubview(icon);
    return icon;
}

std::shared_ptr<UIView> QVBaseInvoiceCell::makeSeparator() {
    auto line = std::make_shared<UIView>();
    line->setBackgroundColor(code("F5F5F5"));
    contentView()->addSubview(line);
    return line;
}

// Measures the label's current text, so the text must be set first. Callers start the next piece
// 16 after the title: a title 70 wide ends at 90 and what follows begins at 106.
void QVBaseInvoiceCell::placeTitle(const std::shared_ptr<UILabel>& label) {
    const CGSize fit = label->sizeThatFits(CGSizeMake(400, 20));
    label->setFrame(CGRectMake(20, 16, std::min<CGFloat>(fit.width, 400), 20));
}

// Works from the content view's present size; a null separator or icon is skipped, as the choice
// row does for its icon. In a row 52 high the line sits at 51.5 and the icon's centre at 19 + 7 =
// 26, the same middle as a title at 16 with height 20.
void QVBaseInvoiceCell::placeSeparatorAndIcon(const std::shared_ptr<UIView>& separator,
                                              const std::shared_ptr<UIImageView>& icon) {
    const CGRect b = contentView()->bounds();
    if (separator) separator->setFrame(CGRectMake(20, b.size.height - 0.5, b.size.width - 20, 0.5));
    if (icon) icon->setFrame(CGRectMake(b.size.width - 33, 19, 14, 14));
}

// ------------------------------------------------------------ display row

QVInVoiceShowNameCell::QVInVoiceShowNameCell(std::string reuseIdentifier)
    : QVBaseInvoiceCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(code("FFFFFF"));
    title_ = makeTitleLabel();
    value_ = std::make_shared<UILabel>();
    value_->setFont(UIFont::systemFontOfSize(14));
    value_->setTextColor(code("333333"));
    contentView()->addSubview(value_);
    separator_ = makeSeparator();
    // model_ is read when the tap comes, not when the icon is made, so a reused cell reports the
    // title of the row it shows now.
    icon_ = makeTipIcon([this] {
        if (auto d = delegate(); d && model_) d->invoiceIconClicked(model_->title);
    });
}

void QVInVoiceShowNameCell::bind(const QVInvoiceBaseModelPtr& model) {
    // On a model of another type model_ becomes null: the icon's tap then reports nothing and the
    // layout treats the row as untitled.
    model_ = as<QVInvoiceModel>(model);
    if (!model_) return;
    title_->setText(model_->title);
    value_->setText(model_->content);
    icon_->setHidden(!model_->needFlag);
    // The value's position depends on the width of the new title, so the frames must be worked out
    // again.
    setNeedsLayout();
}

void QVInVoiceShowNameCell::layoutSubviews() {
    QVBaseInvoiceCell::layoutSubviews();
    // Without a title the value takes the title's place at 20; with one 56 wide it starts at 20 +
    // 56 + 16 = 92.
    const bool titled = model_ && !model_->title.empty();
    title_->setHidden(!titled);
    if (titled) {
        placeTitle(title_);
        value_->setFrame(CGRectMake(title_->frame().origin.x + title_->frame().size.width + 16, 16, 200, 20));
    } else {
        value_->setFrame(CGRectMake(20, 16, 200, 20));
    }
    placeSeparatorAndIcon(separator_, icon_);
}

// ------------------------------------------------------------ choice row

QVInvoiceButtonChooseCell::QVInvoiceButtonChooseCell(std::string reuseIdentifier)
    : QVBaseInvoiceCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(code("FFFFFF"));
    title_ = makeTitleLabel();
    // The tags are the values chooseIndex can take, which lets buttonTapped compare a button with
    // the selection directly.
    for (int tag : {1, 2}) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->layer()->setBorderWidth(1);
        // Half of the height 26 that bind gives the buttons, so their ends are round; change the
        // two together.
        button->layer()->setCornerRadius(13);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
        button->setTag(tag);
        button->addActionForControlEvents([this](UIControl& control) { buttonTapped(static_cast<UIButton&>(control)); },
                                          UIControlEventTouchUpInside);
        contentView()->addSubview(button);
        (tag == 1 ? button1_ : button2_) = button;
    }
    separator_ = makeSeparator();
}

// Styles both buttons, so the earlier selection loses its red. It changes looks only and leaves
// chooseIndex_ alone.
void QVInvoiceButtonChooseCell::select(UIButton& selected, UIButton& other) {
    const UIColor red = code("CF2D26"), black = code("333333");
    selected.setTitleColor(red, UIControlStateNormal);
    selected.layer()->setBorderColor(red.CGColor());
    selected.setBackgroundColor(UIColor_colorWithHexString("CF2D26", 0.05));
    other.setTitleColor(black, UIControlStateNormal);
    other.layer()->setBorderColor(black.CGColor());
    other.setBackgroundColor(UIColor::whiteColor());
}

void QVInvoiceButtonChooseCell::bind(const QVInvoiceBaseModelPtr& base) {
    auto model = as<QVInvoiceChooseModel>(base);
    if (!model) return;
    title_->setText(model->title);
    button1_->setTitle(model->title1, UIControlStateNormal);
    button2_->setTitle(model->title2, UIControlStateNormal);
    // The selection is kept as a number here, because the model itself is not held after bind.
    chooseIndex_ = model->chooseIndex;
    // An index other than 1 selects the second button.
    if (chooseIndex_ == 1) select(*button1_, *button2_);
    else select(*button2_, *button1_);
    // An empty second title makes this a row with one button; the hidden one still gets a frame
    // below.
    button2_->setHidden(model->title2.empty());
    // The title must be placed before x1 is read from its frame.
    placeTitle(title_);
    const auto font = UIFont::systemFontOfSize(12);
    const CGFloat x1 = title_->frame().origin.x + title_->frame().size.width + 16;
    // The 30 extra leaves 15 on each side of the text. With a title 70 wide and a first text 48
    // wide, button 1 starts at 106 and is 78 wide, so button 2 starts at 106 + 78 + 10 = 194.
    const CGFloat w1 = qv_widthWithFont(model->title1, font, 20) + 30;
    button1_->setFrame(CGRectMake(x1, 13, w1, 26));
    const CGFloat w2 = qv_widthWithFont(model->title2, font, 20) + 30;
    button2_->setFrame(CGRectMake(x1 + w1 + 10, 13, w2, 26));
    placeSeparatorAndIcon(separator_, nullptr);
}

// Reports the button's text rather than its number, since the form decides by text which rows to
// build. chooseIndex_ is not changed here: the form rebuilds its rows on the report, and the next
// bind brings the new index.
void QVInvoiceButtonChooseCell::buttonTapped(UIButton& button) {
    // A tap on the choice already in force must not rebuild the form.
    if (button.tag() == chooseIndex_) return;
    if (&button == button1_.get()) select(*button1_, *button2_);
    else select(*button2_, *button1_);
    if (auto d = delegate()) d->invoiceCellClicked({{"chooseTitle", button.titleForState(UIControlStateNormal)}});
}

// ------------------------------------------------------------ editable row

QVInvoiceEditCell::QVInvoiceEditCell(std::string reuseIdentifier)
    : QVBaseInvoiceCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(code("FFFFFF"));
    field_ = std::make_shared<UITextField>();
    // A starting frame only; layoutSubviews replaces it once the title and the icon are known.
    field_->setFrame(CGRectMake(20, 11, invoiceScreenWidth() - 40, 30));
    field_->setTextColor(code("333333"));
    field_->setFont(UIFont::systemFontOfSize(14));
    contentView()->addSubview(field_);
    separator_ = makeSeparator();
    title_ = makeTitleLabel();
    icon_ = makeTipIcon([this] {
        if (auto d = delegate(); d && model_) d->invoiceIconClicked(model_->title);
    });
}

void QVInvoiceEditCell::bind(const QVInvoiceBaseModelPtr& base) {
    model_ = as<QVInvoiceEditerModel>(base);
    if (!model_) return;
    // Set here and not in the constructor, because shared_from_this works only once a shared_ptr
    // owns the cell.
    if (!field_->delegate())
        field_->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this()));
    field_->setPlaceholder(model_->placeHolder);
    title_->setText(model_->title);
    title_->setHidden(model_->title.empty());
    field_->setText(model_->text);
    // Untitled rows are announced by their placeholder, so the field still has a name.
    field_->setAccessibilityLabel(model_->title.empty() ? model_->placeHolder : model_->title);
    icon_->setHidden(!model_->needFlag);
    setNeedsLayout();
}

void QVInvoiceEditCell::layoutSubviews() {
    QVBaseInvoiceCell::layoutSubviews();
    const CGFloat screen = invoiceScreenWidth();
    CGRect frame = CGRectMake(20, 11, screen - 40, 30);
    if (model_ && !model_->title.empty()) {
        placeTitle(title_);
        // On a screen 375 wide with a title 70 wide, x is 106 and the width 375 - 20 - 106 = 249,
        // so the field ends 20 short of the edge.
        const CGFloat x = title_->frame().origin.x + title_->frame().size.width + 16;
        frame = CGRectMake(x, 11, screen - 20 - x, 30);
    }
    // Makes room for the icon: in the same example the field ends at 331 instead of 355, and the
    // icon starts at 375 - 33 = 342.
    if (model_ && model_->needFlag) frame.size.width -= 24;
    field_->setFrame(frame);
    placeSeparatorAndIcon(separator_, icon_);
}

bool QVInvoiceEditCell::textFieldShouldReturn(UITextField* textField) {
    // Giving up focus ends the editing, which leads to textFieldDidEndEditing; that is how the
    // return key hands in the text.
    textField->resignFirstResponder();
    return true;
}

void QVInvoiceEditCell::textFieldDidEndEditing(UITextField* textField) {
    // The key is the name the form stores the text under, so a row without one has nothing to
    // report.
    if (!model_ || model_->key.empty()) return;
    // An emptied field is reported too: the form must not keep (and send)
    // a value the member has just erased.
    if (auto d = delegate()) d->invoiceCellClicked({{model_->key, textField->text()}});
}

// ------------------------------------------------------------ tip and gap rows

QVInvoiceTipsCell::QVInvoiceTipsCell(std::string reuseIdentifier)
    : QVBaseInvoiceCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    contentView()->setBackgroundColor(code("FFFFFF"));
    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::systemFontOfSize(12));
    label_->setTextColor(code("7F7F7F"));
    // Zero means no limit on lines, so the text wraps as far as the row's height allows.
    label_->setNumberOfLines(0);
    contentView()->addSubview(label_);
}

void QVInvoiceTipsCell::bind(const QVInvoiceBaseModelPtr& base) {
    if (auto model = as<QVInvoiceTipsModel>(base)) label_->setText(model->content);
}

void QVInvoiceTipsCell::layoutSubviews() {
    QVBaseInvoiceCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    // These margins, 15 at each side and 10 above and below, match the 30 and 20 in
    // QVInvoiceTipsModel::getCellHeight; if they differ, the text no longer fits the measured row.
    label_->setFrame(CGRectMake(15, 10, b.size.width - 30, b.size.height - 20));
}

QVInvoiceLineCell::QVInvoiceLineCell(std::string reuseIdentifier)
    : QVBaseInvoiceCell(UITableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // The style may have no colour for this code, hence the fixed fallback. The colour is the
    // cell's whole content, so it needs no bind.
    const auto colour = JQStyleSpec::colorWithColorCode(JQStyleConfiguration::sharedInstance()->background2());
    contentView()->setBackgroundColor(colour.value_or(code("F8F8F8")));
}
