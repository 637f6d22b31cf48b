#include "gui/skin/Skin.h"

#include "base/files/File.h"
#include "base/folders/KnownFolders.h"

namespace {

// In the order they are looked for.
const char16_t* const kSkinTextureSetFiles[] = {
    u"ButtonBlending.bmp",    u"RoundButtonBlending.bmp", u"PressedRoundButtonBlending.bmp",
    u"PressedButtonBlending.bmp", u"HScrollBarBlending.bmp", u"VScrollBarBlending.bmp",
    u"HSliderBlending.bmp",   u"VSliderBlending.bmp",     u"PanelBlending.bmp",
    u"ControlBarBlending.bmp", u"InnerBodyTexture.bmp",   u"BodyTexture.bmp",
};

}  // namespace

TSkin::TSkin() = default;
TSkin::~TSkin() = default;

TString TSkin::TexturePath(const TString& textureSet, const TString& fileName) {
  TDirectory folder = ResourceBaseDirectory();
  folder.Append(TString(u"Skin/Textures")).Append(textureSet);
  if (fileName.EndsWith(TString(u".bmp"))) {
    const TString windowsPath = folder.Path() + fileName.SubString(0, fileName.Length() - 4) + u"Win.bmp";
    if (FileExists(windowsPath)) {
      return windowsPath;
    }
  }
  return folder.Path() + fileName;
}

bool TSkin::IsTextureSetComplete(const TString& textureSet) {
  if (textureSet == TString(u"None")) {
    return true;
  }
  if (textureSet.IsEmpty()) {
    return false;
  }
  for (const char16_t* file : kSkinTextureSetFiles) {
    if (!FileExists(TexturePath(textureSet, TString(file)))) {
      return false;
    }
  }
  return true;
}
