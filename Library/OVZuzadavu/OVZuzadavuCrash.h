// The descriptor of one fault the crash guard caught.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/NSError.h"
#include "Runtime/Runtime.h"

inline const char* const kOVZuzadavuCrashDomain = "com.tarvelle.zuzadavu";

class OVZuzadavuCrash : public NSObject {
    OBJC_CLASS(OVZuzadavuCrash, NSObject)
public:
    // crashWithReason:code: a nil reason becomes the empty string.
    static std::shared_ptr<OVZuzadavuCrash> crashWithReasonCode(const std::optional<std::string>& reason, int64_t code);

    // An exception named by the domain, with the reason and no user info.
    objc::NSException asException() const;
    // An error with the domain, the code and the reason as its localized description.
    NSErrorPtr asError() const;

    const std::string& domain() const { return domain_; }
    void setDomain(std::string domain) { domain_ = std::move(domain); }
    int64_t code() const { return code_; }
    void setCode(int64_t code) { code_ = code; }
    const std::string& reason() const { return reason_; }
    void setReason(std::string reason) { reason_ = std::move(reason); }
    const objc::Class* crashClass() const { return crashClass_; }
    void setCrashClass(const objc::Class* cls) { crashClass_ = cls; }
    const SEL& crashSel() const { return crashSel_; }
    void setCrashSel(SEL sel) { crashSel_ = std::move(sel); }
    id crashInstance() const { return crashInstance_.lock(); }
    void setCrashInstance(std::weak_ptr<NSObject> instance) { crashInstance_ = std::move(instance); }

private:
    std::string domain_ = kOVZuzadavuCrashDomain;
    int64_t code_ = 0;
    std::string reason_;
    const objc::Class* crashClass_ = nullptr;
    SEL crashSel_;
    std::weak_ptr<NSObject> crashInstance_;
};
