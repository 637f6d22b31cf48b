#pragma once

// The upgrade of theme files ("SkinColors" documents) from their older versions: version 0
// kept every value in a "Property" element with a "name" attribute, some nested in group
// properties; later versions added colours that the upgrade derives from the ones a file has.
// Registered once by the toolkit's start-up, before the theme is made.

void RegisterSkinColorsTranslator();
