/*
 * Takes the member from card capture to the server's verdict. A tap on a side pushes a fresh
 * capture screen whose handler brings the picture path back to captured(), which lists the file
 * for deletion, keeps the encoded text of that side and redraws the view. The start button then
 * copies both texts into one request object that is reused for further tries. The file list is the
 * state shared by capture, upload answer, disappearance and destructor, and emptying it twice does
 * no harm.
 */
#include "QVAuth/OVKSOcrMainController.h"

#include <openssl/evp.h>

#include <filesystem>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSString.h"
#include "JQRouter/JQRouter.h"
#include "JQUI/Base/UIViewController+JQNavigationBar.h"
#include "JQUI/Feedback/UIView+JQFeedback.h"
#include "LWRouter/UIViewController+LWControllerTree.h"
#include "QVAuth/OVKSOcrDetectController.h"
#include "QVAuth/QVIdentityAuthProtocol.h"
#include "QVLog/QVLogger.h"
#include "QVNetworking/QVMediator.h"
#include "QVNetworking/QVRequestError.h"
#include "QVNetworking/QVServerCodes.h"
#include "UIKit/UINavigationController.h"

OBJC_REGISTER(OVKSOcrMainController);
LW_EXPORT_ROUTE(OVKSOcrMainController);
JQ_EXPORT_URL_PATH(OVKSOcrMainController);

namespace {

// Text for the log, with the error's message standing where the domain would; a null error gives
// "(null)".
std::string cardErrorText(const NSErrorPtr& error) {
    if (!error) return "(null)";
    return NSStringFormat("Error Domain=%s Code=%ld", QVErrorMessage(*error).c_str(), error->code);
}

// Encodes in one go and then cuts the text into lines: 100 bytes give 4 * 34 = 136 characters, so
// lines of 64, 64 and 8.
std::string base64Lines(const std::vector<uint8_t>& bytes) {
    // EVP_EncodeBlock writes a terminating NUL after the text, hence the extra byte: 5 bytes need
    // 8 characters and a buffer of 9.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    // The returned length leaves out the NUL, so this trims it; a length of zero or less yields an
    // empty text.
    encoded.resize(length > 0 ? static_cast<size_t>(length) : 0);
    std::string lines;
    // Two more characters per full line for CR LF: 136 characters reserve 136 + 4.
    lines.reserve(encoded.size() + encoded.size() / 64 * 2);
    for (size_t at = 0; at < encoded.size(); at += 64) {
        // The break goes in front of a line, not after it, so the text neither starts nor ends
        // with CR LF.
        if (at) lines += "\r\n";
        lines.append(encoded, at, 64);
    }
    return lines;
}

}  // namespace

std::shared_ptr<LWControllerRouterConfig> OVKSOcrMainController::configureRouter() {
    return LWControllerRouterConfig::initWithUrlPath(kURLPath);
}

std::optional<std::string> OVKSOcrMainController::encodePicture(const std::string& path) {
    // An empty path is settled here without touching the disk and ends as nullopt, like an
    // unreadable image.
    auto image = path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
    if (!image) return std::nullopt;
    auto jpeg = UIImageJPEGRepresentation(image, 1.0);
    if (!jpeg || jpeg->empty()) return std::nullopt;
    return base64Lines(std::vector<uint8_t>(jpeg->begin(), jpeg->end()));
}

// Covers files still listed when the controller is released without an earlier clean-up.
OVKSOcrMainController::~OVKSOcrMainController() { deletePictureFiles(); }

// Created on first use and kept, so a retry goes through the same object and the verify type is
// set once.
const std::shared_ptr<QVRealPeopleAuthRequest>& OVKSOcrMainController::authReq() {
    if (!authReq_) {
        authReq_ = std::make_shared<QVRealPeopleAuthRequest>();
        authReq_->verifyType = kQVRealPeopleVerifyIDCard;
    }
    return authReq_;
}

void OVKSOcrMainController::viewDidLoad() {
    JQBaseController::viewDidLoad();
    jq_applyClearBgBlackTitleStyle(*this);
    setTitle("身份证验证");
    mainView_ = OVKSOcrMainView::create(view()->bounds());
    mainView_->setDelegate(std::dynamic_pointer_cast<OVKSOcrMainViewDelegate>(self_as<OVKSOcrMainController>()));
    mainView_->setBackgroundColor(UIColor::whiteColor());
    mainView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    view()->addSubview(mainView_);
}

void OVKSOcrMainController::viewDidDisappear(bool animated) {
    JQBaseController::viewDidDisappear(animated);
    // Covered by a capture screen the pictures are still needed; leaving for
    // good, they are not.
    auto nav = navigationController();
    // A pop takes the controller off the stack, a push on top leaves it there. Without a
    // navigation controller the screen counts as gone.
    const bool stillStacked = nav && std::find(nav->viewControllers().begin(), nav->viewControllers().end(),
                                               self_as<UIViewController>()) != nav->viewControllers().end();
    if (!stillStacked) deletePictureFiles();
}

// The error_code overload keeps a missing file from throwing, which matters because the destructor
// calls this too.
void OVKSOcrMainController::deletePictureFiles() {
    for (const auto& path : pictureFiles_) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    pictureFiles_.clear();
}

void OVKSOcrMainController::frontCardDidTapped() { openCapture(1); }
void OVKSOcrMainController::backCardDidTapped() { openCapture(2); }

void OVKSOcrMainController::openCapture(unsigned long side) {
    auto capture = std::make_shared<OVKSOcrDetectController>();
    // Weak, so that a capture screen still open does not keep this controller alive.
    std::weak_ptr<OVKSOcrMainController> weakSelf = self_as<OVKSOcrMainController>();
    capture->completionHandler = [weakSelf, side](const nlohmann::json& result) {
        auto self = weakSelf.lock();
        if (!self) {
            // Nobody takes the picture: it goes.
            if (result.is_object() && result.contains("imageFilePath") && result["imageFilePath"].is_string()) {
                std::error_code ec;
                std::filesystem::remove(result["imageFilePath"].get<std::string>(), ec);
            }
            return;
        }
        self->captured(side, result);
    };
    // The same number tells the capture screen which side to scan and, through the handler,
    // captured() where to store it.
    capture->detectType = side;
    JQRouter::instance()->pushViewController(capture, true);
}

void OVKSOcrMainController::captured(unsigned long side, const nlohmann::json& result) {
    std::string path;
    if (result.is_object()) {
        auto it = result.find("imageFilePath");
        if (it != result.end() && it->is_string()) path = it->get<std::string>();
    }
    // Listed before the file is read, so a picture that cannot be decoded is deleted as well.
    // After a retake both files are listed, while the text of the side is replaced.
    if (!path.empty()) pictureFiles_.push_back(path);
    // An unreadable file is an empty picture for that side.
    auto text = encodePicture(path);
    if (side == 1) frontParam_ = text;
    else backParam_ = text;
    auto image = path.empty() ? nullptr : UIImage::imageWithContentsOfFile(path);
    mainView_->updateCardImage(side, image);
}

void OVKSOcrMainController::beginIdentifyCard() {
    // Copied at each start, so a side retaken after a failed try is the one sent. A side without a
    // picture goes in as nullopt.
    authReq()->backPicture = backParam_;
    authReq()->frontPicture = frontParam_;
    jq_showLoading(view());
    std::weak_ptr<OVKSOcrMainController> weakSelf = self_as<OVKSOcrMainController>();
    authReq()->startWithSuccess(
        [weakSelf](const auto&, const auto&, const auto&) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->deletePictureFiles();
            jq_hideLoading(self->view());
            showToastWithText(self->view(), "认证成功");
            // The block holds the controller strongly: it stays valid for lw_back even if
            // everything else lets go of it within the 0.1 s.
            dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(0.1 * NSEC_PER_SEC)),
                           dispatch_get_main_queue(), [self] {
                               lw_back(self);
                               auto service = std::dynamic_pointer_cast<QVIdentityAuthProtocol>(
                                   QVMediator::sharedInstance()->serviceForProtocol(std::string(kQVIdentityAuthProtocol)));
                               // Told after the screen has been asked to leave; without a
                               // registered service the result goes no further.
                               if (service) service->onIdentityAuthResult(true);
                           });
        },
        [weakSelf](const auto&, const NSErrorPtr& error) {
            if (auto self = weakSelf.lock()) {
                // The pictures already sent stay in memory for another try;
                // the files are no longer needed.
                self->deletePictureFiles();
                jq_hideLoading(self->view());
                // A null error is treated as code 0.
                const long code = error ? error->code : 0;
                if (code == kQVNetShowMessageCode) showToastWithText(self->view(), QVErrorMessage(*error));
                else if (code == kQVHTTPTooManyRequestsStatus) showToastWithText(self->view(), "请稍后再试");
                else showToastWithText(self->view(), "请重试");
            }
            // Logged outside the check above, so a failure is recorded even when the screen is
            // already gone.
            QVLog(3, "QVAuth", "识别身份证请求出错: %s", cardErrorText(error).c_str());
        });
}
