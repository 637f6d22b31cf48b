#pragma once

// Font families to font files, through fontconfig. A family, bold and italic become a pattern
// (FC_WEIGHT_BOLD or regular, FC_SLANT_ITALIC or roman) whose best match gives the file and the
// face index. A match of another family (fontconfig's substitute for "Arial", say) is taken:
// the editor must have fonts. Resolution never throws: when fontconfig has nothing at all it
// logs "EnumFontFamilies for font family '%s' failed" under "GraphPort" and answers an empty
// path.
//
// Characters missing from a font are looked for first in the fixed preferred fallback
// families, then in fontconfig's own order of fonts for the character (FontsForCharacter).
//
// The configuration is read once ($FONTCONFIG_FILE is honoured then); tests read it again with
// ForgetFontConfiguration. GUI thread only.

#include "base/text/String.h"

#include <vector>

struct TFontFaceKey {
  TString mFaceName;
  TString mFamilyName;
  TString mPostScriptName;
  bool mBold = false;
  bool mItalic = false;

  // The three names exactly (case-sensitive) and both flags.
  bool operator==(const TFontFaceKey& other) const;
};

struct TFontFileLocation {
  // Empty when nothing was found.
  TString mPath;
  int mFaceIndex = 0;
};

TFontFileLocation ResolveFontFile(const TFontFaceKey& key);

// "Arial Unicode" ("Arial Unicode MS"), "MS PGothic", "MS Gothic": regular, no PostScript name.
std::vector<TFontFaceKey> PreferredFallbackFonts();

// A font file that has the character, with the family fontconfig names for it.
struct TFontForCharacter {
  TFontFaceKey mKey;
  TFontFileLocation mLocation;
};
// The fonts that hold the character, in fontconfig's order of preference for a font of the
// key's style; empty when no font has it.
std::vector<TFontForCharacter> FontsForCharacter(char32_t character, const TFontFaceKey& style);

// Tests: the next resolution reads the configuration again.
void ForgetFontConfiguration();
