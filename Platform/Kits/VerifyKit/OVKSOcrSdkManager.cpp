/*
 * Simulates photographing an ID card: a start turns the scripted statuses into main-queue
 * callbacks, and a status 3 makes it draw a card, print the signed reading on it and save it as a
 * JPEG before the handler hears of it. If the picture can't be saved, the handler gets 4 in place
 * of 3. A generation number raised by each start and stop makes callbacks queued earlier drop out
 * when they fire.
 */
#include "Kits/VerifyKit/OVKSOcrSdkManager.h"

#include <atomic>
#include <cmath>
#include <filesystem>

#include "Graphics/CGContext.h"
#include "Dispatch/Dispatch.h"
#include "Foundation/KVPrivateFiles.h"
#include "Foundation/NSFileManager.h"
#include "Foundation/NSPathUtilities.h"
#include "Kits/VerifyKit/OVKSCardMark.h"
#include "Kits/VerifyKit/OVKSVerifyKit.h"
#include "UIKit/UIImage.h"

OBJC_REGISTER(OVKSOcrSdkManager);

namespace {

bool isBusinessID(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// After one of these no later status of the spaced-out script is delivered. Others, such as 1 or
// 7, leave the capture running. Status 2 also ends a capture but is tested separately by the
// caller.
bool isTerminal(unsigned status) { return status == 3 || status == 4 || status == 6 || status == 9; }

}  // namespace

OVKSOcrSdkManager::OVKSOcrSdkManager(const std::shared_ptr<UIImageView>& imageView, CGRect scanRect)
    : imageView_(imageView), scanRect_(scanRect) {}

OVKSOcrSdkManager::~OVKSOcrSdkManager() = default;

std::string OVKSOcrSdkManager::captureDirectory() {
    return (std::filesystem::path(NSTemporaryDirectory()) / "OVKSOcr").string();
}

// Draws one side and returns the path of its file, or an empty string when encoding or writing
// fails, which captured() turns into status 4.
std::string OVKSOcrSdkManager::writeCapture(int side, const std::string& businessID) const {
    // The card as the camera framed it: the scan rectangle's size (a card's
    // proportions when the rectangle is empty), a light card with a photo
    // box on the front and an emblem block on the back.
    CGSize size = scanRect_.size;
    if (size.width < 10 || size.height < 10) size = CGSizeMake(342, 216);
    // Whole pixels, with scale 1 below, keep one drawing unit equal to one picture pixel. The
    // band's reader derives its cells per row from the picture's width, so the two must agree.
    size = CGSizeMake(std::floor(size.width), std::floor(size.height));
    UIGraphicsBeginImageContextWithOptions(size, true, 1);
    auto context = UIGraphicsGetCurrentContext();
    CGContextSetRGBFillColor(context, 0.93, 0.94, 0.96, 1);
    CGContextFillRect(context, CGRectMake(0, 0, size.width, size.height));
    CGContextSetRGBFillColor(context, 0.55, 0.6, 0.7, 1);
    if (side == OVKSCardReverseTypeFront) {
        CGContextFillRect(context, CGRectMake(size.width * 0.65, size.height * 0.15, size.width * 0.28, size.height * 0.6));
        for (int line = 0; line < 4; ++line)
            CGContextFillRect(context, CGRectMake(size.width * 0.06, size.height * (0.18 + line * 0.16),
                                                  size.width * 0.5, size.height * 0.05));
    } else {
        CGContextSetRGBFillColor(context, 0.8, 0.2, 0.2, 1);
        // Both sides come from the height, which keeps the emblem square whatever the scan
        // rectangle's proportions.
        CGContextFillRect(context, CGRectMake(size.width * 0.06, size.height * 0.1, size.height * 0.3, size.height * 0.3));
        CGContextSetRGBFillColor(context, 0.55, 0.6, 0.7, 1);
        for (int line = 0; line < 2; ++line)
            CGContextFillRect(context, CGRectMake(size.width * 0.3, size.height * (0.7 + line * 0.12),
                                                  size.width * 0.6, size.height * 0.05));
    }
    // The service's reading of the card, signed, in the band along the top.
    const OVKSOcrScript script = OVKSVerifyKitSimulator::ocrScript();
    const bool front = side == OVKSCardReverseTypeFront;
    // The separators stay even when the fields are empty, so the subject has the same four fields
    // on both sides: the back ends in "|2||".
    const std::string subject = businessID + "|" + std::to_string(side) + "|" + (front ? script.cardName : "") + "|" +
                                (front ? script.cardNumber : "");
    const auto bits = OVKSCardMarkBits(OVKSVerifyProof::make(kOVKSCardMarkProofKind, subject));
    const int perRow = OVKSCardMarkCellsPerRow(static_cast<int>(size.width));
    // Rounded up so that a partly filled last row counts. At width 342 a row holds (342 - 8) / 4 =
    // 83 cells; a 168-byte payload makes 16 + 1344 = 1360 bits, hence 17 rows.
    const int rows = perRow ? static_cast<int>((bits.size() + perRow - 1) / perRow) : 0;
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    // The white strip must be painted after the card and before the cells: it covers whatever
    // artwork reaches into the band, such as the red emblem, which a reader could take for dark
    // cells. For 17 rows it is 8 + 68 = 76 pixels high.
    CGContextFillRect(context, CGRectMake(0, 0, size.width, 2 * kOVKSCardMarkMargin + rows * kOVKSCardMarkCell));
    CGContextSetRGBFillColor(context, 0, 0, 0, 1);
    // Only 1 bits are painted; a 0 stays white. At width 342, bit 83 opens the second row at x 4,
    // y 8.
    for (size_t i = 0; i < bits.size(); ++i) {
        int x = 0, y = 0;
        if (bits[i] && OVKSCardMarkCellOrigin(i, static_cast<int>(size.width), &x, &y))
            CGContextFillRect(context, CGRectMake(x, y, kOVKSCardMarkCell, kOVKSCardMarkCell));
    }
    // The image has to be taken while the context is still current, so this comes before the
    // context is ended.
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    auto jpeg = UIImageJPEGRepresentation(image, 0.9);
    if (!jpeg) return "";

    // Shared by all managers in the process, so a retake gets a new name and doesn't replace a
    // picture whose path was already handed out. The first front capture is "card-1-1.jpg".
    static std::atomic<unsigned> counter{0};
    kvCreatePrivateDirectories(captureDirectory());
    const auto path = std::filesystem::path(captureDirectory()) /
                      ("card-" + std::to_string(side) + "-" + std::to_string(++counter) + ".jpg");
    // An ID card picture: private like everything else the app writes.
    return writeToFileAtomically(path.string(), *jpeg) ? path.string() : "";
}

unsigned OVKSOcrSdkManager::captured(unsigned status, int side, const std::string& businessID,
                                     nlohmann::json& dict) const {
    // Only a scripted 3 touches the disk or fills the dictionary; other statuses pass through
    // unchanged.
    if (status != 3) return status;
    // A capture always names a readable picture: one that could not be
    // encoded or written is a failed check instead.
    const std::string path = writeCapture(side, businessID);
    if (path.empty()) return 4;
    dict["imageFilePath"] = path;
    dict["token"] = OVKSVerifyProof::make("ocr", businessID);
    return status;
}

void OVKSOcrSdkManager::startDetectWithBusinessID(const std::string& businessID, int cardReverseType,
                                                  CompletionHandler completionHandler) {
    ++generation_;
    detecting_ = true;
    if (auto view = imageView_.lock()) view->setBackgroundColor(UIColor::colorWithWhite(0.15, 1));

    // Copied after the increment above, so callbacks queued below belong to this run alone.
    const uint64_t generation = generation_;
    std::weak_ptr<OVKSOcrSdkManager> weakSelf = self_as<OVKSOcrSdkManager>();
    auto deliverAt = [weakSelf, generation, completionHandler, businessID, cardReverseType](double seconds,
                                                                                           unsigned status) {
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(seconds * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [=] {
                           auto self = weakSelf.lock();
                           if (!self || self->generation_ != generation || !self->detecting_) return;
                           nlohmann::json dict = nlohmann::json::object();
                           // The picture is written when the status falls due, not when the
                           // capture starts, so a stopped run leaves no file from its pending
                           // steps.
                           const unsigned delivered = self->captured(status, cardReverseType, businessID, dict);
                           // Judged on the delivered status, since a scripted 3 may have become 4.
                           // The flag is cleared before the handler runs, so a handler that starts
                           // another capture keeps its own run active.
                           if (isTerminal(delivered) || delivered == 2) self->detecting_ = false;
                           if (completionHandler) completionHandler(delivered, dict);
                       });
    };

    const OVKSOcrScript script = OVKSVerifyKitSimulator::ocrScript();
    if (!isBusinessID(businessID)) {
        deliverAt(script.stepSeconds, 2);
        return;
    }
    double t = 0;
    if (script.together) {
        // The whole list arrives in one main-queue block after a single step, with the generation
        // checked once before the loop. Each 3 in it writes its own file.
        dispatch_after(dispatch_time(DISPATCH_TIME_NOW, static_cast<int64_t>(script.stepSeconds * NSEC_PER_SEC)),
                       dispatch_get_main_queue(), [weakSelf, generation, completionHandler, businessID, cardReverseType,
                                                   statuses = script.statuses] {
                           auto self = weakSelf.lock();
                           if (!self || self->generation_ != generation) return;
                           for (unsigned status : statuses) {
                               nlohmann::json dict = nlohmann::json::object();
                               const unsigned delivered = self->captured(status, cardReverseType, businessID, dict);
                               if (completionHandler) completionHandler(delivered, dict);
                           }
                       });
        return;
    }
    // Statuses are spaced one step apart, the first after a full step: 1 then 3 with a step of 0.5
    // arrive at 0.5 and 1.0 seconds.
    for (unsigned status : script.statuses) {
        t += script.stepSeconds;
        deliverAt(t, status);
    }
    // The timeout runs from the start of the capture and is dropped if a status that ends the
    // capture came first.
    if (script.stall) deliverAt(timeoutInterval_, 6);
}

void OVKSOcrSdkManager::stopDetect() {
    ++stopCount_;
    // Silences callbacks still queued, including the block that delivers a whole list at once,
    // which checks only this number.
    ++generation_;
    detecting_ = false;
}
