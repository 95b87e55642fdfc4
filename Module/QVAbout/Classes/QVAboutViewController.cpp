/*
 * Builds a fixed table page whose controller serves as the table's data source and delegate.
 * viewDidLoad sets title, background and bar style, then creates the table, registers both cell
 * classes and loads the rows. The first row uses the header cell, and the rows below it share one
 * caption cell class. Both cell classes create their subviews on first use and keep them, so a
 * reused cell needs at most new text.
 */
#include "QVAbout/Classes/QVAboutViewController.h"

#include <any>

#include "Foundation/NSBundle.h"
#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVAboutTableView);
OBJC_REGISTER(QVAboutHeaderTableViewCell);
OBJC_REGISTER(QVAboutTableViewCell);
OBJC_REGISTER(QVAboutViewController);
LW_EXPORT_ROUTE(QVAboutViewController);
JQ_EXPORT_URL_PATH(QVAboutViewController);

namespace {

using C = JQStyleConfiguration;

CGFloat screenWidth() { return UIScreen::mainScreen()->bounds().size.width; }

// A missing or non-text entry gives an empty string, which leaves the version line ending after
// its "V".
std::string shortVersion() {
    const nlohmann::json& info = NSBundle::mainBundle()->infoDictionary();
    auto it = info.find("CFBundleShortVersionString");
    return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void QVAboutHeaderTableViewCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    // Layout can run many times for one cell; the image view doubles as the flag that everything
    // is built, so later passes add no duplicates and move nothing.
    if (headerImageView_) return;
    const CGFloat w = screenWidth();
    // Centres the logo horizontally: on a screen 390 wide, x is (390 - 110) / 2 = 140. It covers y
    // 54 to 164.
    headerImageView_ = std::make_shared<UIImageView>(CGRectMake((w - 110) / 2, 54, 110, 110));
    headerImageView_->setImage(JQStyleSpec::getImageWithName("logo"));
    addSubview(headerImageView_);
    versionLabel_ = std::make_shared<UILabel>();
    versionLabel_->setTextColor(JQStylePaletteColor(&C::black));
    versionLabel_->setFont(UIFont::systemFontOfSize(13));
    versionLabel_->setText("版本号:V" + shortVersion());
    versionLabel_->sizeToFit();
    // The label must have its fitted size before it is centred, since a later sizeToFit would
    // shift it off centre. 186 lies 22 below the logo's lower edge at 164.
    versionLabel_->setCenter(CGPointMake(center().x, 186));
    addSubview(versionLabel_);
}

void QVAboutTableViewCell::setTitleContent(const std::string& title, const std::string& content) {
    // The title label stands for all three subviews, which are created together; later calls go
    // straight to the two texts.
    if (!titleLabel_) {
        const CGFloat w = screenWidth();
        titleLabel_ = std::make_shared<UILabel>(CGRectMake(20, 0, 80, 60));
        titleLabel_->setTextColor(JQStylePaletteColor(&C::black));
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(16));
        addSubview(titleLabel_);
        // Begins 14 after the caption's right edge (20 + 80 = 100) and runs to the screen edge:
        // 276 wide on a screen of 390.
        contentLabel_ = std::make_shared<UILabel>(CGRectMake(114, 0, w - 114, 60));
        contentLabel_->setTextColor(JQStylePaletteColor(&C::black));
        contentLabel_->setFont(UIFont::boldSystemFontOfSize(16));
        contentLabel_->setLineBreakMode(NSLineBreakByClipping);
        addSubview(contentLabel_);
        // Sits at the very bottom of the row, 59.5 + 0.5 = 60, so it has to move if the row height
        // of 60 changes.
        separateView_ = std::make_shared<UIView>(CGRectMake(15, 59.5, w - 15, 0.5));
        separateView_->setBackgroundColor(JQStylePaletteColor(&C::background2));
        addSubview(separateView_);
    }
    titleLabel_->setText(title);
    contentLabel_->setText(content);
}

QVAboutViewController::~QVAboutViewController() {
    // The table exists only once the view has loaded. Detaching it keeps a table that something
    // else still holds from calling into a destroyed controller.
    if (aboutTableView_) {
        aboutTableView_->setDelegate(nullptr);
        aboutTableView_->setDataSource(nullptr);
    }
}

std::shared_ptr<LWControllerRouterConfig> QVAboutViewController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVAboutViewController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setupNavigationItems();
    view()->setBackgroundColor(JQStylePaletteColor(&C::white));
    jq_applyWhiteBgBlackTitleStyle(*this);
    loadTableView();
}

void QVAboutViewController::setupNavigationItems() { setTitle("关于APP"); }

void QVAboutViewController::loadTableView() {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const CGFloat y = JQNavigationBarHeight();
    aboutTableView_ = std::make_shared<QVAboutTableView>(CGRectMake(0, y, screen.size.width, screen.size.height - y),
                                                         UITableViewStyle::Plain);
    view()->addSubview(aboutTableView_);
    auto self = self_as<QVAboutViewController>();
    aboutTableView_->setDataSource(self);
    aboutTableView_->setDelegate(self);
    // Registration has to come before the reload, because cells are dequeued by these identifiers
    // while rows are being built.
    registerCells();
    aboutTableView_->reloadData();
}

void QVAboutViewController::registerCells() {
    aboutTableView_->registerClassForCellReuseIdentifier<QVAboutHeaderTableViewCell>("QVAboutHeaderTableViewCell");
    aboutTableView_->registerClassForCellReuseIdentifier<QVAboutTableViewCell>("QVAboutTableViewCell");
}

CGFloat QVAboutViewController::tableViewHeightForRowAtIndexPath(UITableView*, const NSIndexPath& indexPath) {
    // The header row has to hold the logo and the version line centred at 186; the other height
    // matches the 60 used for the labels of the caption cell.
    return indexPath.row() == 0 ? 231 : 60;
}

std::shared_ptr<UITableViewCell> QVAboutViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath) {
    if (indexPath.row() == 0) {
        auto cell = tableView->dequeueReusableCellWithIdentifier("QVAboutHeaderTableViewCell");
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        return cell;
    }
    auto cell = tableView->dequeueReusableCell<QVAboutTableViewCell>("QVAboutTableViewCell");
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    // With three rows the else branch means row 2; a further row would repeat its text unless it
    // gets a branch of its own.
    if (indexPath.row() == 1)
        cell->setTitleContent("基本信息", kProductName);
    else
        cell->setTitleContent(kRightsCaption, kRightsHolder);
    return cell;
}

void QVAboutViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
}
