/*
 * Passes each event to the one installed recorder, or drops it when there is none; a mutex guards
 * the recorder.
 */
#include "QVInvoice/QVInvoiceStatistics.h"

#include <mutex>

#include "QVInvoice/QVInvoiceRequests.h"

OBJC_REGISTER(QVInoviceSaveRequest);
OBJC_REGISTER(QVInoviceSubmitRequest);

namespace {
std::mutex gInvoiceRecorderMutex;
QVInvoiceStatisticsRecorder& invoiceRecorder() {
    static QVInvoiceStatisticsRecorder r;
    return r;
}
}  // namespace

void QVInvoiceStatistics::recordEvent(const std::string& event, const nlohmann::json& parameters) {
    // Copied under the lock but called outside it, so a recorder may itself call setRecorder
    // without a deadlock.
    QVInvoiceStatisticsRecorder r;
    {
        std::lock_guard<std::mutex> lock(gInvoiceRecorderMutex);
        r = invoiceRecorder();
    }
    if (r) r(event, parameters);
}

void QVInvoiceStatistics::setRecorder(QVInvoiceStatisticsRecorder r) {
    std::lock_guard<std::mutex> lock(gInvoiceRecorderMutex);
    invoiceRecorder() = std::move(r);
}
