// The agreement line under the code field: a check box and the text
// "我已阅读并同意《i澜岫平台服务协议》 《i澜岫隐私政策》" whose two titles open
// the agreements as web pages. The login screen refuses to log in until the
// box is ticked (agreed).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Graphics/NSAttributedString.h"
#include "UIKit/UIButton.h"
#include "UIKit/UILabel.h"

// A label whose link ranges react to touches: drawn in the link colour,
// with a white background while touched, running their action on a tap.
class QVLoginPolicyLabel : public UILabel {
    OBJC_CLASS(QVLoginPolicyLabel, UILabel)
public:
    struct Link {
        NSRange range;
        std::function<void()> action;
    };

    QVLoginPolicyLabel();

    void setLinks(std::vector<Link> links, UIColor linkColor);
    const std::vector<Link>& links() const { return links_; }
    // The link under a point of the label (its index), or nullopt.
    std::optional<size_t> linkIndexAtPoint(CGPoint point) const;
    // The middle of a link's first character, for a finger to aim at.
    std::optional<CGPoint> pointOfLink(size_t index) const;

    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

    std::optional<size_t> highlightedLink() const { return highlighted_; }

private:
    std::optional<size_t> characterIndexAtPoint(CGPoint point) const;
    void setHighlighted(std::optional<size_t> link);

    std::vector<Link> links_;
    std::optional<size_t> highlighted_;
    std::optional<NSAttributedString> plainText_;
};

class QVLoginPolicyView : public UIView {
    OBJC_CLASS(QVLoginPolicyView, UIView)
public:
    static constexpr const char* kSoftwareTitle = "《i澜岫平台服务协议》";
    static constexpr const char* kPrivateTitle = "《i澜岫隐私政策》";

    // init: the check box and the label (two-step: the box targets the view).
    static std::shared_ptr<QVLoginPolicyView> create();
    QVLoginPolicyView() = default;

    bool isAgreed() const { return agreed_; }
    void setAgreed(bool agreed) { agreed_ = agreed; }

    const std::shared_ptr<UIButton>& checkButton() const { return checkButton_; }
    const std::shared_ptr<QVLoginPolicyLabel>& policyLabel() const { return policyLabel_; }

    void layoutSubviews() override;

    // The two agreement pages ("<H5 host>/qv/agreement/software" and ".../private").
    static std::string softwareAgreementURL();
    static std::string privateAgreementURL();

private:
    void setUp();
    void checkTapped();

    bool agreed_ = false;
    std::shared_ptr<UIButton> checkButton_;
    std::shared_ptr<QVLoginPolicyLabel> policyLabel_;
};
