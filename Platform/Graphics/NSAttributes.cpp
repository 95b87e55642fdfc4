/*
 * Combines and clears attribute sets field by field, treating an unset field as an absent key.
 * Merging can add or replace values but cannot clear one, so clearing goes through removal by key
 * name. Typed fields are handled one by one, so a new field needs a line in both functions.
 */
#include "Graphics/NSAttributes.h"

void NSAttributes::merge(const NSAttributes& o) {
    if (o.font) font = o.font;
    if (o.foregroundColor) foregroundColor = o.foregroundColor;
    if (o.backgroundColor) backgroundColor = o.backgroundColor;
    if (o.paragraphStyle) paragraphStyle = o.paragraphStyle;
    if (o.baselineOffset) baselineOffset = o.baselineOffset;
    if (o.kern) kern = o.kern;
    if (o.underlineStyle) underlineStyle = o.underlineStyle;
    if (o.underlineColor) underlineColor = o.underlineColor;
    if (o.strikethroughStyle) strikethroughStyle = o.strikethroughStyle;
    if (o.strikethroughColor) strikethroughColor = o.strikethroughColor;
    if (o.link) link = o.link;
    if (o.attachment) attachment = o.attachment;
    // Custom attributes merge by name: names present only in this set keep their values.
    for (const auto& [name, value] : o.custom) custom[name] = value;
}

// Typed keys are matched before custom names. A typed key answers true even if its field was
// already unset, while a custom name answers true only if it was present.
bool NSAttributes::remove(std::string_view key) {
    if (key == NSFontAttributeName) font.reset();
    else if (key == NSForegroundColorAttributeName) foregroundColor.reset();
    else if (key == NSBackgroundColorAttributeName) backgroundColor.reset();
    else if (key == NSParagraphStyleAttributeName) paragraphStyle.reset();
    else if (key == NSBaselineOffsetAttributeName) baselineOffset.reset();
    else if (key == NSKernAttributeName) kern.reset();
    else if (key == NSUnderlineStyleAttributeName) underlineStyle.reset();
    else if (key == NSUnderlineColorAttributeName) underlineColor.reset();
    else if (key == NSStrikethroughStyleAttributeName) strikethroughStyle.reset();
    else if (key == NSStrikethroughColorAttributeName) strikethroughColor.reset();
    else if (key == NSLinkAttributeName) link.reset();
    else if (key == NSAttachmentAttributeName) attachment.reset();
    else if (auto it = custom.find(key); it != custom.end()) custom.erase(it);
    else return false;
    return true;
}
