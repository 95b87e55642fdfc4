// Read-mode label text: the designed line metrics (minimum line height and
// baseline offset per design font size, the same tables as style codes)
// applied to any label, without a style code. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "Graphics/CGGeometry.h"
#include "Graphics/NSAttributedString.h"
#include "UIKit/UILabel.h"

// A paragraph style (minimum line height of the size's row, the alignment
// and the line break mode) and the row's baseline offset; no font, no
// colour. nullopt when the size has no row in the chosen table (the
// read-mode table has only 14). The size maps back to its design size by
// the device's font factor (1.1 on an iPad by JQDeviceKit's is_ipad, 1.05
// on 3x phones with a status bar of at most 20 points).
std::optional<NSAttributes> UILabel_getJqAttribute(bool readMode, CGFloat fontSize, NSTextAlignment alignment,
                                                   NSLineBreakMode lineBreakMode);
// The text with those attributes over its whole length; nullopt without
// attributes or text.
std::optional<NSMutableAttributedString> UILabel_getJqAttributeString(const std::optional<std::string>& text,
                                                                      bool readMode, CGFloat fontSize,
                                                                      NSTextAlignment alignment,
                                                                      NSLineBreakMode lineBreakMode);
// The attributes for the label's font size, alignment and line break mode.
std::optional<NSAttributes> getJqAttribute(const UILabel& label, bool readMode);

// Sets the text through setText, then, for a text and a size with a row,
// the label's text again as attributed text with the attributes over it.
void setJqTextReadMode(UILabel& label, const std::optional<std::string>& text, bool readMode);
void setJqText(UILabel& label, const std::optional<std::string>& text);
// Sets the attributed text, then, when there is one and the size has a
// row, a copy with the attributes added over its whole length.
void setJqAttributedTextReadMode(UILabel& label, const std::optional<NSAttributedString>& text, bool readMode);
void setJqAttributedText(UILabel& label, const std::optional<NSAttributedString>& text);
// The label's text and attributed text.
std::string jqText(const UILabel& label);
std::optional<NSAttributedString> jqAttributedText(const UILabel& label);
