/*
 * Answers two questions through fontconfig: which file serves a font key, and which files hold a
 * given character. Both queries build their pattern the same way, apply the configuration's
 * substitutions and then the default ones, and copy path, face index and family out before the
 * fontconfig objects are destroyed. They share one configuration, loaded by the first query that
 * needs it and kept until ForgetFontConfiguration drops it.
 */
#include "app/graphics/fonts/FontResolution.h"

#include "base/core/LogEntry.h"
#include "base/text/Formatting.h"

#include <fontconfig/fontconfig.h>

namespace {

FcConfig* gFontConfiguration = nullptr;

// A failed load leaves the pointer null, so the next query tries again. Callers borrow the result
// and must not destroy it.
FcConfig* FontConfiguration() {
  if (!gFontConfiguration) {
    gFontConfiguration = FcInitLoadConfigAndFonts();
  }
  return gFontConfiguration;
}

// Family, weight and slant alone steer the match; the key's face name and PostScript name are not
// passed on. Fontconfig copies the string, so the local UTF-8 buffer may die here. The caller
// destroys the pattern.
FcPattern* FontResolutionPattern(const TFontFaceKey& key) {
  FcPattern* pattern = FcPatternCreate();
  const std::string family = key.mFamilyName.ToStdString(TString::kEncodingUtf8);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, key.mBold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, key.mItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return pattern;
}

// The file, face index and family of a matched or sorted pattern; false without a file.
bool FontResolutionRead(FcPattern* font, TFontFileLocation& location, TString* family) {
  // The strings fontconfig hands out belong to the pattern, hence the copies into TString: the
  // callers destroy the pattern or its set afterwards.
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) {
    return false;
  }
  int index = 0;
  FcPatternGetInteger(font, FC_INDEX, 0, &index);
  location.mPath = TString(reinterpret_cast<const char*>(file), TString::kEncodingUtf8);
  location.mFaceIndex = index;
  FcChar8* name = nullptr;
  if (family && FcPatternGetString(font, FC_FAMILY, 0, &name) == FcResultMatch && name) {
    *family = TString(reinterpret_cast<const char*>(name), TString::kEncodingUtf8);
  }
  return true;
}

}  // namespace

bool TFontFaceKey::operator==(const TFontFaceKey& other) const {
  return mFaceName == other.mFaceName && mFamilyName == other.mFamilyName &&
         mPostScriptName == other.mPostScriptName && mBold == other.mBold && mItalic == other.mItalic;
}

TFontFileLocation ResolveFontFile(const TFontFaceKey& key) {
  TFontFileLocation location;
  FcConfig* configuration = FontConfiguration();
  FcPattern* pattern = FontResolutionPattern(key);
  // Fontconfig expects both substitutions before a match, the configuration's rules first, so that
  // the defaults fill in just what those left open.
  FcConfigSubstitute(configuration, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = configuration ? FcFontMatch(configuration, pattern, &result) : nullptr;
  FcPatternDestroy(pattern);
  if (!match || !FontResolutionRead(match, location, nullptr)) {
    location = TFontFileLocation();
    WriteLogEntry(TString(u"GraphPort"), FormatWithString(TString(u"EnumFontFamilies for font family '%s' failed"),
                                                          key.mFamilyName));
  }
  if (match) {
    FcPatternDestroy(match);
  }
  return location;
}

std::vector<TFontFaceKey> PreferredFallbackFonts() {
  return {
      {TString(u"Arial Unicode"), TString(u"Arial Unicode MS"), TString(), false, false},
      {TString(u"MS PGothic"), TString(u"MS PGothic"), TString(), false, false},
      {TString(u"MS Gothic"), TString(u"MS Gothic"), TString(), false, false},
  };
}

std::vector<TFontForCharacter> FontsForCharacter(char32_t character, const TFontFaceKey& style) {
  std::vector<TFontForCharacter> fonts;
  FcConfig* configuration = FontConfiguration();
  if (!configuration) {
    return fonts;
  }
  FcPattern* pattern = FontResolutionPattern(style);
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, FcChar32(character));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcConfigSubstitute(configuration, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcFalse turns trimming off: with it on, fonts adding no new coverage to those before them
  // would be left out. The character set in the pattern influences the order but filters nothing,
  // so the loop tests each font for the character itself.
  FcFontSet* sorted = FcFontSort(configuration, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  if (!sorted) {
    return fonts;
  }
  for (int i = 0; i < sorted->nfont; ++i) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
        !FcCharSetHasChar(charset, FcChar32(character))) {
      continue;
    }
    TFontForCharacter font;
    TString family;
    if (FontResolutionRead(sorted->fonts[i], font.mLocation, &family)) {
      // The flags are those asked for, not those of the file found, so a later search in the same
      // style produces an equal key.
      font.mKey = TFontFaceKey{family, family, TString(), style.mBold, style.mItalic};
      fonts.push_back(font);
    }
  }
  FcFontSetDestroy(sorted);
  return fonts;
}

void ForgetFontConfiguration() {
  if (gFontConfiguration) {
    FcConfigDestroy(gFontConfiguration);
    gFontConfiguration = nullptr;
  }
}
