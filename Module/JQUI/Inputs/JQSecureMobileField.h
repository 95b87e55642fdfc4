// A mobile-number field that shows a stored number masked and takes digits
// only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "JQUI/Views/JQTextField.h"

class JQSecureMobileField;

// The single message is optional; the default does nothing.
class JQSecureMobileFieldDelegate {
public:
    virtual ~JQSecureMobileFieldDelegate() = default;
    virtual void secureMobileFieldTextDidChanged(JQSecureMobileField* field) {}
};

class JQSecureMobileField : public JQTextField {
    OBJC_CLASS(JQSecureMobileField, JQTextField)
public:
    JQSecureMobileField();
    explicit JQSecureMobileField(CGRect frame);

    // Stores the number and shows it masked (NSString_hideMobileNumber).
    void setPhoneNumber(const std::optional<std::string>& phoneNumber);
    // The second argument has no effect.
    void setPhoneNumberWithDefaultText(const std::optional<std::string>& phoneNumber,
                                       const std::optional<std::string>& defaultText);
    const std::optional<std::string>& phoneNumber() const { return phoneNumber_; }
    int64_t maxLength() const { return maxLength_; }
    void setMaxLength(int64_t length) { maxLength_ = length; }

    std::shared_ptr<JQSecureMobileFieldDelegate> secureDelegate() const { return secureDelegate_.lock(); }
    void setSecureDelegate(const std::shared_ptr<JQSecureMobileFieldDelegate>& d) { secureDelegate_ = d; }

private:
    void observeEditing();
    // Runs on every editing event: masked text is cleared, non-digits are
    // dropped, the text is cut to maxLength and becomes the number.
    void editingChanged();

    std::optional<std::string> phoneNumber_;
    int64_t maxLength_ = 11;
    std::weak_ptr<JQSecureMobileFieldDelegate> secureDelegate_;
};
