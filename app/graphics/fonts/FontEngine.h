#pragma once

// TFontEngine: the six fonts every instance draws with, one per role (Font.h), and fonts made
// on demand: a role's font at another size (three sizes cached per role, the one used longest
// ago dropped), a font from a free description, a font from a file. The graph port is its only
// gateway. It is also the font configuration document ("FontEngine"), read once from
// "Fonts/Config.xml" of the user settings folder when that file exists, else of the skin
// folder, with one font file per role ("Standard", "StandardBig", "Bold", "Italic",
// "Monospaced", "Code"). Without a configuration the roles are the system's "Arial" (through
// fontconfig) at 11 pixels, 12 for "StandardBig", only "Bold" bold, all one-bit.
//
// Configured sizes shrink by 5 % at UI scales whose fraction lies within 0.1 of 0.25 or 0.75
// (where whole-pixel glyphs would otherwise look too heavy). A change of the UI scale, the
// HiDPI switch or the system DPI rebuilds all six fonts and empties the size caches.
//
// The configuration is outside input: a missing file logs the path tried; a broken one shows
// its reader's text as an error status and the defaults are used. A role whose font cannot be
// made (a missing or unreadable file, a family nothing resolves) says why (an error status or
// the log) and takes role 0's font; role 0 then takes the first font fontconfig offers, so an
// instance always has six fonts when the system has any.
//
// GUI thread only.

#include "app/events/AppGlobalStorageSlots.h"
#include "app/graphics/fonts/Font.h"
#include "base/core/Ptr.h"
#include "base/globals/Singleton.h"
#include "base/values/Point.h"
#include "document/DocumentRoot.h"
#include "document/ObservableValue.h"

#include <cstdint>
#include <map>

class TFontFileSettings;
class TObservable;
template <class TOwner>
class TForwardingObserver;

class TFontEngine : public TSingleton<TFontEngine>, public TDocumentRoot {
public:
  static constexpr int kGlobalStorageSlot = kGlobalStorageSlotFontEngine;
  // Sizes cached per role.
  static constexpr size_t kCachedSizesPerRole = 3;

  TFontEngine();
  ~TFontEngine() override;

  // The role's font; a role outside 0..5 gives role 0's.
  TPtr<TFont> Font(int role) const;
  // The role's font file at another size; role 0's own font when that fails.
  TPtr<TFont> FontWithSize(int role, const TPointT<int>& size);
  TPtr<TFont> CreateFontFromDescription(const TFontDescription& description, bool scalesWithUI);
  TPtr<TFont> CreateFontFromFile(const TString& path, const TPointT<int>& size, bool antiAlias, bool scalesWithUI);

  // Makes the six role fonts anew (and forgets the sized ones).
  void RebuildFonts();
  // The number of builds of the six role fonts (the first at construction). It changes once
  // all six are new, so that a window observing it (its fonts-changed slot) measures with the
  // new fonts whichever of the preferences' observers runs first.
  const TObservableBaseType<int>& FontsBuilt() const { return mFontsBuilt; }
  TObservableBaseType<int>& FontsBuilt() { return mFontsBuilt; }

  bool IsConfigurationLoaded() const { return mConfigurationLoaded; }
  size_t CachedSizeCount(int role) const;
  TFontFileSettings& RoleSettings(int role) const { return *mRoleSettings[ClampedRole(role)]; }

  // The user's "Fonts/Config.xml" when it exists, else the skin's (existing or not).
  static TString FontConfigFilePath();
  // The role names, which are the configuration's element names.
  static const char16_t* RoleName(int role);

private:
  struct TSizedFont {
    uint64_t mLastUse = 0;
    TPtr<TFont> mFont;
  };

  static int ClampedRole(int role) { return role >= 0 && role < kFontRoleCount ? role : 0; }
  static void OnPreferenceChanged(TFontEngine* engine, TObservable* sender, int code);
  void BuildConfiguredFonts();
  void BuildSystemDefaultFonts();
  // Role 0's font for roles without their own; role 0 the first font fontconfig offers.
  void FillMissingRoles();

  TPtr<TForwardingObserver<TFontEngine>> mObserver;
  TPtr<TFont> mRoleFonts[kFontRoleCount];
  std::map<std::pair<int, int>, TSizedFont> mSizedFonts[kFontRoleCount];
  TPtr<TFontFileSettings> mRoleSettings[kFontRoleCount];
  bool mConfigurationLoaded = false;
  uint64_t mUseClock = 0;
  TObservableBaseType<int> mFontsBuilt{0};
};

// Creates the current instance's engine and registers it for later instances.
void InitFontEngine();
// Releases the current instance's engine, then the process's FreeType library.
void ShutDownFontEngine();
