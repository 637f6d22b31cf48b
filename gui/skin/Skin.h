#pragma once

// TSkin: the object through which views draw every look that depends on the theme, one per
// plug-in instance, reached through Current at every paint (views never hold it). This form
// holds what the theme needs of it: the texture-set files and the reload of the textures.
//
// Texture sets are folders below the resource folder's "Skin/Textures"; the set "None" means
// plain drawing without bitmaps.
//
// GUI thread only.

#include "base/core/Singleton.h"
#include "base/text/String.h"
#include "gui/GuiGlobalStorageSlots.h"

class TSkin : public TSingleton<TSkin> {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotSkin;

  TSkin();
  ~TSkin() override;

  // The current instance's skin, or null before the toolkit made it.
  static TSkin* Current() { return Instance(); }

  // The file of a texture set: the set's folder's file with ".bmp" replaced by "Win.bmp" when
  // that exists, else the file itself (whether it exists or not).
  static TString TexturePath(const TString& textureSet, const TString& fileName);
  // True for "None"; otherwise true only when all twelve bitmaps of a set exist in its folder.
  static bool IsTextureSetComplete(const TString& textureSet);

  // Rebuilds the textures of the theme's texture set and tints them; a set that fails to load
  // throws TReadableException.
  virtual void LoadTextures() {}
};
