/*
 * Builds the fixed list of permission rows and joins their separate answers into one callback for
 * the screen. Each row queries and stores its own status; the list only counts the answers.
 */
#include "QVSystemAuth/Classes/QVSystemAuthViewModel.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "QVLog/QVLogger.h"

OBJC_REGISTER(QVSystemAuthViewModel);

namespace {

std::string displayName() {
    auto bundle = NSBundle::mainBundle();
    // A missing bundle gives a null json, which is not a string, so it ends in the empty name just
    // as a missing key does.
    const auto name = bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName") : nlohmann::json();
    return name.is_string() ? name.get<std::string>() : "";
}

}  // namespace

QVSystemAuthViewModel::QVSystemAuthViewModel() {
    auto make = [](const char* title, std::string subtitle, unsigned long type) {
        return std::make_shared<QVSystemAuthItemViewModel>(title, std::move(subtitle), type);
    };
    itemViewModels = {
        make("摄像头权限", "实现您拍照、人脸识别", QVSystemAuthTypeCamera),
        make("相册权限", "用于图片上传和保存", QVSystemAuthTypePhoto),
        make("通知权限", "用于推送消息通知", QVSystemAuthTypeNotification),
        make("位置信息权限", "根据您的位置信息为您推荐服务", QVSystemAuthTypeLocation),
        make("其他权限", "用于" + displayName() + "应用程序联网等", QVSystemAuthTypeOther),
    };
    // The constructor leaves a row without action text, so this one gets its text before the first
    // check. It relies on the "other" row being last.
    itemViewModels.back()->rightTitle = "去设置";
}

QVSystemAuthViewModel::~QVSystemAuthViewModel() {
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVSystemAuth", "QVSystemAuthViewModel dealloc");
}

void QVSystemAuthViewModel::checkAuthWithCallBack(std::function<void()> callBack) {
    // Rows answer in any order, some at once and some later on the main
    // queue; the block waits for the last of this round.
    auto answered = std::make_shared<size_t>(0);
    const size_t rows = itemViewModels.size();
    for (const auto& item : itemViewModels) {
        // Each round has its own counter, so overlapping rounds do not mix. With five rows the
        // fifth answer runs the block; a row that does not answer holds it back.
        item->checkWithCallBack([answered, rows, callBack] {
            if (++*answered == rows && callBack) callBack();
        });
    }
}

void QVSystemAuthViewModel::requestAuthWithCallBack(std::function<void()> callBack) {
    for (const auto& item : itemViewModels) item->requestWithCallBack(callBack);
}
