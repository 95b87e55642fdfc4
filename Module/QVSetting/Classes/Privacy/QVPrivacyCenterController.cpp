/*
 * Fetches the list of privacy entries and shows it as a plain table whose rows lead on through the
 * router. Loading the view builds the table first and then starts the request, so the page stands
 * empty until the answer comes. A usable answer replaces dataSource_ and reloads the table;
 * anything else goes to returnAndRetry, which leaves dataSource_ as it was. The table callbacks
 * read only dataSource_ and check their index against it.
 */
#include "QVSetting/Classes/Privacy/QVPrivacyCenterController.h"

#include "Foundation/NSBundle.h"
#include "Graphics/UIFont.h"
#include "JQFoundation/JQLayout.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "QVSetting/Classes/Privacy/QVPrivacyCenterRequest.h"
#include "UIKit/UIScreen.h"

OBJC_REGISTER(QVPrivacyCenterRequest);
OBJC_REGISTER(QVPrivacyCenterTableView);
OBJC_REGISTER(QVPrivacyCenterCell);
OBJC_REGISTER(QVPrivacyCenterController);
LW_EXPORT_ROUTE(QVPrivacyCenterController);
JQ_EXPORT_URL_PATH(QVPrivacyCenterController);

namespace {

using C = JQStyleConfiguration;
constexpr const char* kPrivacyCellIdentifier = "QVPrivacyCenterCell";

}  // namespace

void QVPrivacyCenterCell::setModel(const std::shared_ptr<QVPrivacyCenterItemModel>& model) {
    model_ = model;
    // The title label stands for all three subviews: they are made together, so a reused cell
    // skips this block and only gets a new text.
    if (!titleLabel_) {
        // The screen's width is used, not the cell's, and only once; the frames below do not
        // follow a later change of width.
        const CGFloat w = UIScreen::mainScreen()->bounds().size.width;
        titleLabel_ = std::make_shared<UILabel>(CGRectMake(20, 0, w - 40, 60));
        titleLabel_->setTextColor(JQStylePaletteColor(&C::black));
        titleLabel_->setFont(UIFont::boldSystemFontOfSize(16));
        addSubview(titleLabel_);
        arrawImageView_ = std::make_shared<UIImageView>(CGRectMake(w - 31, 25, 6, 11));
        arrawImageView_->setImage(JQStyleSpec::getImageWithName("right_arrow"));
        addSubview(arrawImageView_);
        // The line ends at 59.5 + 0.5 = 60, the row height set in tableView. Change that height
        // and these frames must change with it.
        separateView_ = std::make_shared<UIView>(CGRectMake(15, 59.5, w - 15, 0.5));
        separateView_->setBackgroundColor(JQStylePaletteColor(&C::background2));
        addSubview(separateView_);
    }
    // A missing title is written as empty text, so a reused cell does not keep the title of its
    // former row.
    titleLabel_->setText(model && model->privacyTitle ? *model->privacyTitle : std::string());
}

std::shared_ptr<LWControllerRouterConfig> QVPrivacyCenterController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

void QVPrivacyCenterController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("隐私中心");
    jq_applyWhiteBgBlackTitleStyle(*this);
    // This first call of the getter is what builds the table and adds it to the view, before the
    // request can answer.
    tableView()->setUserInteractionEnabled(true);
    request();
}

const std::shared_ptr<QVPrivacyCenterTableView>& QVPrivacyCenterController::tableView() {
    if (tableView_) return tableView_;
    const CGFloat top = JQNavigationBarHeight();
    const CGRect bounds = view()->bounds();
    // The table starts under the navigation bar and takes what is left: in a view 812 points high
    // with a bar of 88 it is 724 high.
    tableView_ = std::make_shared<QVPrivacyCenterTableView>(
        CGRectMake(0, top, bounds.size.width, bounds.size.height - top), UITableViewStyle::Plain);
    tableView_->setContentInset(UIEdgeInsetsMake(0, 0, JQSafeAreaBottomHeight() + 10, 0));
    tableView_->setRowHeight(60);
    auto self = self_as<QVPrivacyCenterController>();
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    tableView_->registerClassForCellReuseIdentifier<QVPrivacyCenterCell>(kPrivacyCellIdentifier);
    view()->addSubview(tableView_);
    return tableView_;
}

void QVPrivacyCenterController::request() {
    auto request = std::make_shared<QVPrivacyCenterRequest>();
    // The page may be closed before the answer comes. The weak pointer lets it go at once, and
    // both blocks then do nothing.
    std::weak_ptr<QVPrivacyCenterController> weakSelf = self_as<QVPrivacyCenterController>();
    request->startWithSuccess(
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const std::shared_ptr<QVNetBaseModel>&,
                   const std::any& data) {
            auto self = weakSelf.lock();
            if (!self) return;
            auto model = QVDataObject<QVPrivacyCenterModel>(data);
            // A request can succeed and still carry no data that makes a model; that ends like a
            // failed request.
            if (!model) {
                self->returnAndRetry();
                return;
            }
            // Set before the reload, which reads its row count and entries from here. An empty
            // list is stored as well and differs from nullopt, though both give no rows.
            self->dataSource_ = model->privacyCenter;
            self->tableView()->reloadData();
        },
        [weakSelf](const std::shared_ptr<NSURLSessionDataTask>&, const NSErrorPtr&) {
            if (auto self = weakSelf.lock()) self->returnAndRetry();
        });
}

// If the picture is not in the bundle, image stays null and the empty state is still asked for
// with its text.
void QVPrivacyCenterController::returnAndRetry() {
    std::shared_ptr<UIImage> image;
    if (auto path = NSBundle::mainBundle()->pathForResource("empty_icon_nowifi", "gif"))
        image = jqfeedback::animatedImageWithGIFFile(*path);
    jq_showEmptyWithImageScaleText(view(), image, 0.5, "请返回重试");
}

long QVPrivacyCenterController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return dataSource_ ? static_cast<long>(dataSource_->size()) : 0;
}

std::shared_ptr<UITableViewCell> QVPrivacyCenterController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                           const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVPrivacyCenterCell>(tableView->dequeueReusableCellWithIdentifier(kPrivacyCellIdentifier));
    // Covers a table that has no cell to hand out, so the steps below can use the cell without a
    // null check.
    if (!cell) cell = std::make_shared<QVPrivacyCenterCell>(UITableViewCellStyle::Default, kPrivacyCellIdentifier);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    if (dataSource_ && indexPath.row() >= 0 && indexPath.row() < static_cast<long>(dataSource_->size()))
        cell->setModel((*dataSource_)[static_cast<size_t>(indexPath.row())]);
    return cell;
}

void QVPrivacyCenterController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, false);
    // Guards against a tap on a row the list no longer has. The entry itself needs no null check,
    // because the parser leaves out elements that make no model.
    if (!dataSource_ || indexPath.row() < 0 || indexPath.row() >= static_cast<long>(dataSource_->size())) return;
    // An entry without a link gives the router nothing.
    if (auto url = (*dataSource_)[static_cast<size_t>(indexPath.row())]->processedJumpUrl())
        JQRouter::instance()->pushViewControllerByUrl(*url);
}
