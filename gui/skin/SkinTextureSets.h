#pragma once

// TSkinTextureSets: the texture sets below the resource folder's "Skin/Textures" as a theme names
// them and the skin loads them: which names are sets, where a set's files are, whether a set is
// whole. The skin (TSkin) derives it, so its users name these TSkin::IsTextureSetComplete and the
// like; the theme (TSkinColors), below the skin, checks its set here and has the instance's skin
// load that set's textures anew through LoadCurrentSkinTextures, which the skin's source fills
// in when the first skin is made. GUI thread only.

#include "base/text/String.h"

class TSkinTextureSets {
public:
  // A texture set is named by a theme, which may come from anyone: the name of a folder right
  // below "Skin/Textures" that exists, and nothing else (no separator, not "." or "..").
  static bool IsTextureSetFolder(const TString& textureSet);
  // The set, when it is "None" or a set's folder; else "Default", and a log line under "Skin"
  // names what the theme gave.
  static TString CheckedTextureSet(const TString& textureSet);
  // The file of a texture set: the set's folder's file with ".bmp" replaced by "Win.bmp" when
  // that exists, else the file itself (whether it exists or not). A name that is no set's
  // folder reads as "Default".
  static TString TexturePath(const TString& textureSet, const TString& fileName);
  // True for "None"; otherwise true only when the set is a set's folder that holds all twelve
  // bitmaps.
  static bool IsTextureSetComplete(const TString& textureSet);
  // What makes the set incomplete: the first of the twelve bitmaps its folder lacks, as
  // TexturePath names it, or the folder itself when the name is no set's folder; empty for
  // "None" and a whole set.
  static TString MissingTextureFile(const TString& textureSet);

  // The current instance's skin loads its textures anew (TSkin::LoadTextures, whose failure
  // is thrown through); false, and nothing done, when the instance has no skin.
  static bool LoadCurrentSkinTextures();

  // The skin's loader of the current instance's textures, the same function for every skin.
  using TCurrentSkinTextureLoader = bool (*)();

protected:
  static void SetCurrentSkinTextureLoader(TCurrentSkinTextureLoader loader);
};
