// Palette colours for screens that need a colour where a code may name none:
// the colour of a colour code, or of an entry of the shared
// JQStyleConfiguration named by its getter
// (JQStylePaletteColor(&JQStyleConfiguration::brand)). An entry is read
// afresh on every call, so later changes to the palette show.
#pragma once

#include <optional>
#include <string>

#include "JQStyle/JQStyleConfiguration.h"
#include "Graphics/UIColor.h"

// An entry of the palette, named by its getter.
using JQStylePaletteEntry = std::string (JQStyleConfiguration::*)() const;

// The colour of a colour code (JQStyleSpec::colorWithColorCode); the clear
// colour when the code names none.
UIColor JQStylePaletteColor(const std::string& colorCode);
// The colour of the entry's current code; the clear colour when it names none.
UIColor JQStylePaletteColor(JQStylePaletteEntry entry);
// The colour of the entry's current code, or nullopt when it names none (a
// colour setter given nullopt keeps the colour it has).
std::optional<UIColor> JQStylePaletteColorIfAny(JQStylePaletteEntry entry);
