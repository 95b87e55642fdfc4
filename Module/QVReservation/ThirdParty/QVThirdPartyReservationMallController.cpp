/*
 * Lists outside reservation platforms and, after the member agrees, leaves the app for the chosen
 * one. The list request fills the view model; its success sizes the announcement bar, footer and
 * table, then shows a one-time notice. The table reads its rows from that view model. A row tap
 * asks for permission, openPlatform() launches a mini program or a link, and a failed launch falls
 * back to a page of this app or a toast.
 */
#include "QVReservation/ThirdParty/QVThirdPartyReservationMallController.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSNotificationCenter.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "Foundation/NSUserDefaults.h"
#include "JQFoundation/JQLayout.h"
#include "JQFoundation/UIColor+JQHex.h"
#include "JQRouter/JQRouter.h"
#include "JQStyle/JQStyleConfiguration.h"
#include "JQStyle/JQStylePaletteColor.h"
#include "JQStyle/JQStyleSpec.h"
#include "JQUI/Feedback/JQFeedbackSupport.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "JQUI/Popup/JQAlertView.h"
#include "JQWebImage/UIImageView+JQWebImage.h"
#include "Kits/PayChannels/WXApi.h"
#include "QVLog/QVLogger.h"
#include "QVReservation/Common/QVReservationUI.h"
#include "QVUtils/NSUserDefaults+QVFlags.h"
#include "UIKit/UIApplication.h"

OBJC_REGISTER(QVThirdPartyReservationMallCell);
OBJC_REGISTER(QVThirdPartyReservationMallController);
LW_EXPORT_ROUTE(QVThirdPartyReservationMallController);
JQ_EXPORT_URL_PATH(QVThirdPartyReservationMallController);

using namespace qvreservation;

namespace {
// Registration, dequeuing and the fallback construction share this identifier.
constexpr const char* kCellId = "QVThirdPartyReservationMallCell";
// Used for both the row height and the label frames, which have to agree.
constexpr CGFloat kLineHeight = 15;
}  // namespace

// ---------------------------------------------------------------- cell

QVThirdPartyReservationMallCell::QVThirdPartyReservationMallCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : JQTableViewCell(style, std::move(reuseIdentifier)) {
    setBackgroundColor(UIColor::clearColor());
    setSelectionStyle(UITableViewCellSelectionStyle::None);
    bgView_ = std::make_shared<UIView>();
    bgView_->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::white));
    bgView_->layer()->setCornerRadius(12);
    // Keeps the content inside the rounded corners.
    bgView_->setClipsToBounds(true);
    contentView()->addSubview(bgView_);
    mallImageView_ = std::make_shared<UIImageView>();
    bgView_->addSubview(mallImageView_);
    nameLabel_ = std::make_shared<UILabel>();
    nameLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    nameLabel_->setTextColor(UIColor_colorWithHexString("333333", 1));
    bgView_->addSubview(nameLabel_);
    participateBtn_ = UIButton::buttonWithType(UIButtonType::Custom);
    participateBtn_->setTitle("去参与", UIControlStateNormal);
    participateBtn_->setTitleColor(JQStylePaletteColor(&JQStyleConfiguration::white), UIControlStateNormal);
    participateBtn_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(14));
    participateBtn_->setBackgroundColor(UIColor_colorWithHexString("C5A866", 1));
    participateBtn_->layer()->setCornerRadius(2);
    participateBtn_->setClipsToBounds(true);
    participateBtn_->setEnabled(false);  // the whole row is the tap target
    bgView_->addSubview(participateBtn_);
}

// Works out the height without a cell, so its numbers must follow layoutSubviews(): 18 above the
// name, 22 for the name, 18 below, and with a description 3 more plus 15 a line. Two lines give 18
// + 22 + 18 + 3 + 30 = 91, plus the gap under the card. A null view model counts as no lines and
// gives 58 plus the gap.
CGFloat QVThirdPartyReservationMallCell::heightForViewModel(
    const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel) {
    const size_t lines = viewModel && viewModel->model ? viewModel->model->desc.size() : 0;
    return 18 + 22 + 18 + (lines ? 3 + kLineHeight * static_cast<CGFloat>(lines) : 0) + kCellBottomGap;
}

// Accepts null, which leaves the row without name and description. Cells are reused, so each piece
// of content is set again here.
void QVThirdPartyReservationMallCell::setViewModel(
    const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel) {
    viewModel_ = viewModel;
    const auto& model = viewModel ? viewModel->model : nullptr;
    iconURL_ = model ? model->iconUrl : std::nullopt;
    jq_setImageWithURL(mallImageView_, iconURL_.value_or(""));
    nameLabel_->setText(model ? model->name.value_or("") : "");
    // The number of lines differs between rows; without removing the old labels, a reused cell
    // would show the former row's text as well.
    for (const auto& label : descLabels_) label->removeFromSuperview();
    descLabels_.clear();
    if (model)
        for (const auto& line : model->desc) {
            auto label = std::make_shared<UILabel>();
            label->setFont(UIFont::systemFontOfSize(10));
            label->setTextColor(JQStylePaletteColor(&JQStyleConfiguration::gray3));
            label->setText(line);
            bgView_->addSubview(label);
            descLabels_.push_back(label);
        }
    // Hiding the button does not widen the texts: layoutSubviews() still keeps its place free.
    participateBtn_->setHidden(!viewModel || !viewModel->allowParticipate);
    // The new labels have no frames until layoutSubviews() runs.
    setNeedsLayout();
}

void QVThirdPartyReservationMallCell::layoutSubviews() {
    JQTableViewCell::layoutSubviews();
    const CGRect b = contentView()->bounds();
    // The card is shorter than the cell by the bottom gap, which forms the space between rows.
    bgView_->setFrame(CGRectMake(15, 0, b.size.width - 30, b.size.height - kCellBottomGap));
    const CGFloat w = bgView_->bounds().size.width, h = bgView_->bounds().size.height;
    mallImageView_->setFrame(CGRectMake(15, (h - 45) / 2, 45, 45));
    participateBtn_->setFrame(CGRectMake(w - 12 - 80, (h - 25) / 2, 80, 25));
    const CGFloat left = CGRectGetMaxX(mallImageView_->frame()) + 8;
    // The texts fill what lies between image and button. In a row 375 wide the card is 345, the
    // texts start at 15 + 45 + 8 = 68, the button at 253, and 253 - 8 - 68 = 177 remains.
    const CGFloat width = CGRectGetMinX(participateBtn_->frame()) - 8 - left;
    nameLabel_->setFrame(CGRectMake(left, 18, width, 22));
    // The first description line starts at 18 + 22 + 3 = 43, the second at 58.
    CGFloat y = CGRectGetMaxY(nameLabel_->frame()) + 3;
    for (const auto& label : descLabels_) {
        label->setFrame(CGRectMake(left, y, width, kLineHeight));
        y += kLineHeight;
    }
}

// ---------------------------------------------------------------- screen

std::shared_ptr<LWControllerRouterConfig> QVThirdPartyReservationMallController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

QVThirdPartyReservationMallController::~QVThirdPartyReservationMallController() {
    auto center = NSNotificationCenter::defaultCenter();
    // Block observers stay registered until their tokens are removed.
    for (const auto& observer : observers_) center->removeObserver(observer);
    QVLog(2, "QVReservation", "QVThirdPartyReservationMallController dealloc");
}

// Created on first use, so the request and the table callbacks can ask for it in either order.
const std::shared_ptr<QVThirdPartyReservationMallViewModel>& QVThirdPartyReservationMallController::viewModel() {
    if (!viewModel_) viewModel_ = std::make_shared<QVThirdPartyReservationMallViewModel>();
    return viewModel_;
}

void QVThirdPartyReservationMallController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    setTitle("云鹤澜岫第三方预约");
    view()->setBackgroundColor(JQStylePaletteColor(&JQStyleConfiguration::background2));
    // The request starts before the views exist, yet its success path uses the bar, footer and
    // table from configView(). The list therefore has to answer later, not from within the request
    // call.
    configData();
    configView();
    // The bar's motion stops while the app is away; it starts over on return.
    std::weak_ptr<QVThirdPartyReservationMallController> weakSelf = self_as<QVThirdPartyReservationMallController>();
    // The token is kept for the destructor. The weak capture matters because the notification
    // center holds the block.
    observers_.push_back(NSNotificationCenter::defaultCenter()->addObserverForName(
        "UIApplicationWillEnterForegroundNotification", nullptr, nullptr, [weakSelf](const NSNotification&) {
            if (auto self = weakSelf.lock()) self->announcementBar_->resume();
        }));
}

void QVThirdPartyReservationMallController::viewWillAppear(bool animated) {
    JQBaseController::viewWillAppear(animated);
    // The bar exists once configView() has run.
    if (announcementBar_) announcementBar_->resume();
}

void QVThirdPartyReservationMallController::configView() {
    const CGFloat width = view()->bounds().size.width;
    // Starts with no height; tryToShowMarquee() opens it when there is an announcement.
    announcementBar_ = std::make_shared<JQMarqueeView>(CGRectMake(0, JQNavigationBarHeight(), width, 0));
    announcementBar_->setUserInteractionEnabled(false);
    announcementBar_->setClipsToBounds(true);
    view()->addSubview(announcementBar_);

    const CGFloat top = CGRectGetMaxY(announcementBar_->frame()) + 10;
    tableView_ = std::make_shared<JQTableView>(CGRectMake(0, top, width, view()->bounds().size.height - top),
                                               UITableViewStyle::Plain);
    tableView_->setBackgroundColor(UIColor::clearColor());
    // Lets the last row scroll clear of the bottom edge.
    tableView_->setContentInset(UIEdgeInsetsMake(0, 0, JQSafeAreaBottomHeight() + 50, 0));
    tableView_->registerClassForCellReuseIdentifier<QVThirdPartyReservationMallCell>(kCellId);
    auto self = self_as<QVThirdPartyReservationMallController>();
    tableView_->setDataSource(self);
    tableView_->setDelegate(self);
    // Not attached to the table yet: reload() does that once the disclaimer's height is known.
    footerView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, 0));
    footerLabel_ = std::make_shared<UILabel>(CGRectMake(22.5, 18, width - 45, 0));
    // Zero means as many lines as the text needs.
    footerLabel_->setNumberOfLines(0);
    JQStyleSpec::setLabelStyleWithCodeText(footerLabel_, "12_gray2_regular", "");
    footerView_->addSubview(footerLabel_);
    view()->addSubview(tableView_);
}

// Loads the list once per screen. On failure the empty state covers the view and neither reload()
// nor the notice runs; its text asks the member to go back and try again.
void QVThirdPartyReservationMallController::configData() {
    jq_showLoading(view());
    std::weak_ptr<QVThirdPartyReservationMallController> weakSelf = self_as<QVThirdPartyReservationMallController>();
    viewModel()->requestListWithCallBack([weakSelf](bool success, const std::string&) {
        auto self = weakSelf.lock();
        // The member may have left before the answer; then there is nothing to update.
        if (!self) return;
        jq_hideLoading(self->view());
        if (!success) {
            jq_showEmptyWithImageScaleText(
                self->view(),
                jqfeedback::animatedImageWithGIFFile(jqfeedback::resourcePath("empty_icon_nowifi", "gif", "")), 0.5,
                "请返回重试");
            return;
        }
        self->reload();
        self->showAlert();
    });
}

// Applies the loaded page to the views. The bar goes first, because its height decides where the
// table begins.
void QVThirdPartyReservationMallController::reload() {
    const auto& page = viewModel()->model;
    const std::string announcement = page ? page->announcement.value_or("") : "";
    tryToShowMarquee(announcement);

    const std::string disclaimer = page ? page->disclaimer.value_or("") : "";
    footerLabel_->setText(disclaimer);
    // The label has a margin of 22.5 on either side: a footer of 375 leaves 330.
    const CGFloat labelWidth = footerView_->bounds().size.width - 45;
    const CGFloat labelHeight = footerLabel_->sizeThatFits(CGSizeMake(labelWidth, 10000)).height;
    footerLabel_->setFrame(CGRectMake(22.5, 18, labelWidth, labelHeight));
    CGRect footer = footerView_->frame();
    // An empty disclaimer collapses the footer and its top margin. Otherwise it ends at the
    // label's bottom, so a text 60 high gives 18 + 60 = 78.
    footer.size.height = disclaimer.empty() ? 0 : CGRectGetMaxY(footerLabel_->frame());
    footerView_->setFrame(footer);
    // Set again after the frame has changed, since a table view takes the footer's height when the
    // footer is assigned.
    tableView_->setTableFooterView(footerView_);

    // With a navigation bar of 88 the table starts at 138 under an open announcement bar, and at
    // 98 without one.
    const CGFloat top = CGRectGetMaxY(announcementBar_->frame()) + 10;
    tableView_->setFrame(CGRectMake(0, top, view()->bounds().size.width, view()->bounds().size.height - top));
    tableView_->reloadData();
}

// Sets the bar's height to 40 or 0, which reload() reads afterwards. An empty text also stops an
// announcement shown before.
void QVThirdPartyReservationMallController::tryToShowMarquee(const std::string& announcement) {
    CGRect bar = announcementBar_->frame();
    bar.size.height = announcement.empty() ? 0 : 40;
    announcementBar_->setFrame(bar);
    if (announcement.empty()) {
        announcementBar_->stop();
        return;
    }
    JQMarqueeConfig config;
    config.backgroundColor = "F48F18";
    config.bgAlpha = 0.1;
    config.textColor = "F48F18";
    config.text = announcement;
    config.iconName = "orange_horn_ic";
    config.isMarqueeWhenNotBeyondScreen = false;  // scroll only a text wider than the bar
    announcementBar_->updateMarqueeConfig(config);
    announcementBar_->excute();
}

// Shows the notice until it has been accepted once. Declining leaves the screen and stores
// nothing, so the next visit asks again.
void QVThirdPartyReservationMallController::showAlert() {
    auto defaults = NSUserDefaults::standardUserDefaults();
    if (isConfirmedThirdPartyReservationMallAlert(defaults)) return;
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        std::string(kNoticeText), std::string("我再想想"),
        [](JQAlertView&) { JQRouter::instance()->popViewControllerAnimated(true); }, std::string("好的"),
        [](JQAlertView&) {
            // Fetched anew, so the block captures nothing and works without the controller.
            auto defaults = NSUserDefaults::standardUserDefaults();
            setConfirmedThirdPartyReservationMallAlert(defaults, true);
            defaults->synchronize();
        });
    if (alert) alert->show();
}

// ---------------------------------------------------------------- table

long QVThirdPartyReservationMallController::tableViewNumberOfRowsInSection(UITableView*, long) {
    return static_cast<long>(viewModel()->itemViewModels.size());
}

CGFloat QVThirdPartyReservationMallController::tableViewHeightForRowAtIndexPath(UITableView*,
                                                                               const NSIndexPath& indexPath) {
    const auto& items = viewModel()->itemViewModels;
    // A negative row turns into a huge unsigned number, so the one comparison below covers both
    // ends. A row outside the list gets the height of an empty one.
    const size_t row = static_cast<size_t>(indexPath.row());
    return QVThirdPartyReservationMallCell::heightForViewModel(row < items.size() ? items[row] : nullptr);
}

std::shared_ptr<UITableViewCell> QVThirdPartyReservationMallController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, const NSIndexPath& indexPath) {
    auto cell = std::dynamic_pointer_cast<QVThirdPartyReservationMallCell>(
        tableView->dequeueReusableCellWithIdentifier(kCellId));
    if (!cell) cell = std::make_shared<QVThirdPartyReservationMallCell>(UITableViewCellStyle::Default, kCellId);
    const auto& items = viewModel()->itemViewModels;
    const size_t row = static_cast<size_t>(indexPath.row());
    cell->setViewModel(row < items.size() ? items[row] : nullptr);
    return cell;
}

// Asks before leaving the app, naming both sides in the prompt. A platform without a name gets a
// general one.
void QVThirdPartyReservationMallController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                            const NSIndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    const auto& items = viewModel()->itemViewModels;
    const size_t row = static_cast<size_t>(indexPath.row());
    if (row >= items.size()) return;
    // A copy of the pointer, so the block keeps this item even if the list is replaced while the
    // alert is open.
    auto item = items[row];
    const auto& name = item->model ? item->model->name : std::nullopt;
    const std::string platform = name && !name->empty() ? *name : std::string("第三方平台");
    // The display name may be absent or of another type; it is then left empty in the prompt.
    const auto display = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleDisplayName");
    const std::string app = display.is_string() ? display.get<std::string>() : std::string();
    std::weak_ptr<QVThirdPartyReservationMallController> weakSelf = self_as<QVThirdPartyReservationMallController>();
    auto alert = JQAlertView::initWithNoticeInfoCancelTitleCanceBlockEnterTitleEnterBlock(
        app + " 想要打开 " + platform, std::string("拒绝"), [](JQAlertView&) {}, std::string("允许"),
        [weakSelf, item](JQAlertView&) {
            // If the screen is gone by the time of the answer, nothing is opened.
            if (auto self = weakSelf.lock()) self->openPlatform(item);
        });
    if (alert) alert->show();
}

// ---------------------------------------------------------------- leaving the app

bool QVThirdPartyReservationMallController::isOutsideAppLink(const std::string& link) {
    // Tells whether a link may be handed to the system as another app's. Web, script and local
    // content schemes are refused, as are links without a scheme.
    auto url = NSURL::URLWithString(link);
    if (!url) return false;
    // Compared in lower case, so "HTTPS" is refused just like "https".
    const std::string scheme = NSStringLowercase(url->scheme());
    static const std::vector<std::string> refused = {"http", "https", "javascript", "file", "data", "about", "blob"};
    if (scheme.empty() || std::find(refused.begin(), refused.end(), scheme) != refused.end()) return false;
    // Links with this app's own scheme belong to the router, so they do not count as outside
    // links.
    return scheme != NSStringLowercase(JQRouter::configuredScheme());
}

// Launches by mini program request or by link, depending on the type. Either way the outcome
// reaches the same `finished` block, including a link that is turned down before any launch.
void QVThirdPartyReservationMallController::openPlatform(
    const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel) {
    if (!viewModel || !viewModel->model) return;
    std::weak_ptr<QVThirdPartyReservationMallController> weakSelf = self_as<QVThirdPartyReservationMallController>();
    // The screen may close while the launch is under way. The block holds the item itself, so the
    // fallback page still opens then; the toast is left out because it needs the screen's view.
    auto finished = [weakSelf, viewModel](bool success) {
        auto self = weakSelf.lock();
        if (self) {
            self->participateFinished(viewModel, success);
        } else if (!success && viewModel->pushFailedUrl && !viewModel->pushFailedUrl->empty()) {
            JQRouter::instance()->pushViewControllerByUrl(*viewModel->pushFailedUrl);
        }
    };
    const auto& model = *viewModel->model;
    if (model.type == QVThirdPartyReservationMallItemModel::kTypeMiniProgram) {
        auto request = WXLaunchMiniProgramReq::object();
        request->userName = model.miniProgramId.value_or("");
        request->path = model.miniProgramPath.value_or("");
        request->miniProgramType = 0;  // the released version
        WXApi::sendReq(request, finished);
        return;
    }
    const std::string link = model.iosSchemeUrl.value_or("");
    // A refused link becomes a null URL and so takes the same failure path as one no app can open.
    auto url = isOutsideAppLink(link) ? NSURL::URLWithString(link) : nullptr;
    auto application = UIApplication::sharedApplication();
    if (!url || !application || !application->canOpenURL(url)) {
        finished(false);
        return;
    }
    application->openURLOptionsCompletionHandler(url, {}, finished);
}

// Success needs no action here. On failure the item's fallback page is preferred, and the toast
// appears when there is none. The view model is not null, as openPlatform() has checked it.
void QVThirdPartyReservationMallController::participateFinished(
    const std::shared_ptr<QVThirdPartyReservationMallItemViewModel>& viewModel, bool success) {
    if (success) return;
    if (viewModel->pushFailedUrl && !viewModel->pushFailedUrl->empty()) {
        // Through the router: only this app's own routes open.
        JQRouter::instance()->pushViewControllerByUrl(*viewModel->pushFailedUrl);
        return;
    }
    showToastWithText(view(), "参与失败");
}
