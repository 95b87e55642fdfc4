#pragma once

#include <optional>
#include <string>

#include "Logging/KVLogMessage.h"

// Turns a record into text. An empty optional drops the record.
class KVLogFormatter {
public:
    virtual ~KVLogFormatter() = default;
    virtual std::optional<std::string> formatLogMessage(const KVLogMessage& message) = 0;
};
