#pragma once

#include <memory>
#include <mutex>

#include "Logging/KVLogFormatter.h"
#include "Logging/KVLogMessage.h"

// A destination of records. receive and flush are called on the
// framework's logging queue only, one record at a time.
class KVLogger {
public:
    virtual ~KVLogger() = default;
    virtual void receive(const KVLogMessage& message) = 0;
    virtual void flush() {}

    std::shared_ptr<KVLogFormatter> formatter() const;
    void setFormatter(std::shared_ptr<KVLogFormatter> formatter);

private:
    mutable std::mutex formatterMutex_;
    std::shared_ptr<KVLogFormatter> formatter_;
};
