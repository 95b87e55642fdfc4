/*
 * Builds the descriptor of a caught fault and turns it into an exception or an error; both are
 * made from the current domain and reason, so earlier changes through the setters show in them.
 */
#include "OVZuzadavu/OVZuzadavuCrash.h"

OBJC_REGISTER(OVZuzadavuCrash);

std::shared_ptr<OVZuzadavuCrash> OVZuzadavuCrash::crashWithReasonCode(const std::optional<std::string>& reason,
                                                                      int64_t code) {
    auto crash = std::make_shared<OVZuzadavuCrash>();
    crash->code_ = code;
    crash->reason_ = reason.value_or("");
    return crash;
}

objc::NSException OVZuzadavuCrash::asException() const { return objc::NSException(domain_, reason_); }

NSErrorPtr OVZuzadavuCrash::asError() const {
    return NSError::errorWithDomain(domain_, static_cast<long>(code_), {{NSLocalizedDescriptionKey, reason_}});
}
