/*
 * Finds the folder and the bitmap files that belong to a named texture set. TexturePath and
 * MissingTextureFile both ask IsTextureSetFolder about the name first, and MissingTextureFile
 * tests the very paths TexturePath gives, so a platform's own bitmap counts towards a whole set.
 * No answer is kept: each call looks at the disk again. The one piece of state is the loader
 * function, which is null until SetCurrentSkinTextureLoader is called.
 */
#include "gui/skin/SkinTextureSets.h"

#include "base/core/LogEntry.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/text/Formatting.h"

namespace {

// In the order they are looked for.
const char16_t* const kSkinTextureSetFiles[] = {
    u"ButtonBlending.bmp",    u"RoundButtonBlending.bmp", u"PressedRoundButtonBlending.bmp",
    u"PressedButtonBlending.bmp", u"HScrollBarBlending.bmp", u"VScrollBarBlending.bmp",
    u"HSliderBlending.bmp",   u"VSliderBlending.bmp",     u"PanelBlending.bmp",
    u"ControlBarBlending.bmp", u"InnerBodyTexture.bmp",   u"BodyTexture.bmp",
};

TString NoneTextureSet() { return TString(u"None"); }
TString DefaultTextureSet() { return TString(u"Default"); }

TSkinTextureSets::TCurrentSkinTextureLoader sCurrentSkinTextureLoader = nullptr;

}  // namespace

bool TSkinTextureSets::IsTextureSetFolder(const TString& textureSet) {
  // The name is tested before a path is made from it: "a/b" and ".." are refused without a look at
  // the disk, and an empty name would stand for "Skin/Textures" itself.
  if (textureSet.IsEmpty() || textureSet == TString(u".") || textureSet == TString(u"..") ||
      textureSet.FindChar(u'/') >= 0 || textureSet.FindChar(u'\\') >= 0) {
    return false;
  }
  TDirectory folder = ResourceBaseDirectory();
  folder.Append(TString(u"Skin/Textures")).Append(textureSet);
  return folder.Exists();
}

TString TSkinTextureSets::CheckedTextureSet(const TString& textureSet) {
  if (textureSet == NoneTextureSet() || IsTextureSetFolder(textureSet)) {
    return textureSet;
  }
  WriteLogEntry(TString(u"Skin"), FormatWithString(TString(u"The texture set '%s' is no folder of the skin's textures: "
                                                           u"the default set is used instead."),
                                                   textureSet));
  return DefaultTextureSet();
}

TString TSkinTextureSets::TexturePath(const TString& textureSet, const TString& fileName) {
  TDirectory folder = ResourceBaseDirectory();
  folder.Append(TString(u"Skin/Textures")).Append(IsTextureSetFolder(textureSet) ? textureSet : DefaultTextureSet());
  if (fileName.EndsWith(TString(u".bmp"))) {
    // Cuts the four characters of ".bmp": "PanelBlending.bmp" has 17, so the first 13 are kept and
    // "PanelBlendingWin.bmp" is tried first.
    const TString windowsPath = folder.Path() + fileName.SubString(0, fileName.Length() - 4) + u"Win.bmp";
    if (FileExists(windowsPath)) {
      return windowsPath;
    }
  }
  return folder.Path() + fileName;
}

bool TSkinTextureSets::IsTextureSetComplete(const TString& textureSet) {
  return MissingTextureFile(textureSet).IsEmpty();
}

TString TSkinTextureSets::MissingTextureFile(const TString& textureSet) {
  if (textureSet == NoneTextureSet()) {
    return TString();
  }
  if (!IsTextureSetFolder(textureSet)) {
    TDirectory folder = ResourceBaseDirectory();
    folder.Append(TString(u"Skin/Textures")).Append(textureSet);
    return folder.Path();
  }
  for (const char16_t* file : kSkinTextureSetFiles) {
    const TString path = TexturePath(textureSet, TString(file));
    if (!FileExists(path)) {
      return path;
    }
  }
  return TString();
}

bool TSkinTextureSets::LoadCurrentSkinTextures() {
  // With no loader set the test stops at the null pointer and gives false; otherwise the loader's
  // own result is returned.
  return sCurrentSkinTextureLoader && sCurrentSkinTextureLoader();
}

void TSkinTextureSets::SetCurrentSkinTextureLoader(TCurrentSkinTextureLoader loader) {
  sCurrentSkinTextureLoader = loader;
}
