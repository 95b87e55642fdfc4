// Style codes on labels. A label that carries a style code keeps its font,
// colour and line metrics whenever its text changes: the label's text
// setter is replaced once (before the first label is styled) by one that
// reuses the label's current attributes, or rebuilds them from the code.
// Labels without a code behave exactly as before.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Graphics/UIColor.h"
#include "UIKit/UILabel.h"

// Styles the label by the code, then stores the code ("" clears it).
void setStyleCode(const std::shared_ptr<UILabel>& label, const std::string& styleCode);
// The label's style code, "" when none.
std::string styleCode(const UILabel& label);
// Styles the label by the code with this text, then stores the code.
void setStyleCodeText(const std::shared_ptr<UILabel>& label, const std::string& styleCode, const std::string& text);
// The label's font family name, "system" when none was set.
std::string fontName(const UILabel& label);
void setFontName(const std::shared_ptr<UILabel>& label, const std::string& fontName);
// A non-empty text sets the text colour to that hexadecimal colour at alpha
// 1 (a text of the wrong length gives the clear colour); nullopt or an empty
// text sets the default colour when there is one, else leaves the colour.
void setStringTextColor(const std::shared_ptr<UILabel>& label, const std::optional<std::string>& color);
void setStringTextColorDefaultColor(const std::shared_ptr<UILabel>& label, const std::optional<std::string>& color,
                                    const std::optional<UIColor>& defaultColor);

// Installs the styled text setter in place of the label's "setText:" (the
// platform's body stays reachable as "spec_setText:"). Runs once; later
// calls do nothing. The app calls it at start, before the first label gets
// text; styling a label installs it too.
void UILabel_StyleSpecLoad();
