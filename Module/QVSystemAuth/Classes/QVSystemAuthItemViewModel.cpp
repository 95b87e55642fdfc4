/*
 * Turns a permission kind into the text and colour a row shows, in a chain of asynchronous steps.
 * A request leads into a check, the check stores the status and derives the text from it, and the
 * caller's block comes last, so it can read the finished fields at once.
 */
#include "QVSystemAuth/Classes/QVSystemAuthItemViewModel.h"

#include "QVLog/QVLogger.h"

OBJC_REGISTER(QVSystemAuthItemViewModel);

QVSystemAuthItemViewModel::QVSystemAuthItemViewModel(std::string titile, std::string subtitle, unsigned long type)
    : titile(std::move(titile)), subtitle(std::move(subtitle)), type(type) {}

QVSystemAuthItemViewModel::~QVSystemAuthItemViewModel() {
    QVLogger::logWithLevel(2, __FILE__, __LINE__, "QVSystemAuth", "QVSystemAuthItemViewModel dealloc");
}

void QVSystemAuthItemViewModel::checkWithCallBack(std::function<void()> callBack) {
    std::weak_ptr<QVSystemAuthItemViewModel> weakSelf =
        std::static_pointer_cast<QVSystemAuthItemViewModel>(shared_from_this());
    // If the row is gone when the status arrives, the caller's block is dropped too.
    QVSystemAuth::instance()->getStatusForType(type, [weakSelf, callBack = std::move(callBack)](QVSystemAuthStatus status) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->status = status;
        self->config();
        if (callBack) callBack();
    });
}

void QVSystemAuthItemViewModel::requestWithCallBack(std::function<void()> callBack) {
    std::weak_ptr<QVSystemAuthItemViewModel> weakSelf =
        std::static_pointer_cast<QVSystemAuthItemViewModel>(shared_from_this());
    QVSystemAuth::instance()->requestForType(type, [weakSelf, callBack = std::move(callBack)] {
        // The request hands over no result, so the status is queried afresh.
        if (auto self = weakSelf.lock()) self->checkWithCallBack(callBack);
    });
}

void QVSystemAuthItemViewModel::config() {
    switch (status) {
        // Unknown clears the text but keeps the last colour; a status not listed here leaves both
        // as they were.
        case QVSystemAuthStatusUnknown: rightTitle.reset(); break;
        case QVSystemAuthStatusGranted:
            rightTitle = "已开启";
            rightTitleColorHexString = "7F7F7F";
            break;
        case QVSystemAuthStatusRefused:
        case QVSystemAuthStatusNotDetermined:
            rightTitle = "去设置";
            rightTitleColorHexString = "333333";
            break;
        default: break;
    }
}
