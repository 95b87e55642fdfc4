// The invoice form's statistics events ("show_invoice_…", "click_invoice_…"),
// handed to the recorder installed with setRecorder until the statistics
// engine lands (nothing installs one in the app yet; tests do).
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

using QVInvoiceStatisticsRecorder = std::function<void(const std::string& event, const nlohmann::json& parameters)>;

class QVInvoiceStatistics {
public:
    static void recordEvent(const std::string& event, const nlohmann::json& parameters = nullptr);
    static void setRecorder(QVInvoiceStatisticsRecorder recorder);
};
