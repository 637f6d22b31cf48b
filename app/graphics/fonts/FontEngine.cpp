/*
 * Keeps one font per role and, for each role, a small cache of the same font file at other sizes.
 * The constructor reads the role settings from the configuration file and builds the fonts; a
 * later change of the HiDPI, UI scale or system DPI preference builds them again from the settings
 * already in memory. Without a usable configuration the roles come from a system font, and roles
 * that still fail share the Standard font.
 */
#include "app/graphics/fonts/FontEngine.h"

#include "app/graphics/fonts/FontResolution.h"
#include "app/graphics/fonts/FontSettings.h"
#include "app/graphics/fonts/FreetypeFont.h"
#include "app/graphics/fonts/FreetypeLibrary.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/core/LogEntry.h"
#include "base/desktop/StatusMessages.h"
#include "base/files/File.h"
#include "base/folders/KnownFolders.h"
#include "base/folders/UserSettings.h"
#include "base/text/Formatting.h"
#include "base/text/ReadableException.h"
#include "document/ForwardingObserver.h"

#include <cmath>

namespace {

constexpr const char16_t* kFontRoleNames[kFontRoleCount] = {u"Standard", u"StandardBig", u"Bold",
                                                            u"Italic",   u"Monospaced",  u"Code"};

void FontEngineLog(const TString& text) { WriteLogEntry(TString(u"GraphPort"), text); }

// The fraction of the UI scale lies within 0.1 of a quarter or three quarters.
bool FontEngineShrinks(double scale) {
  // A scale of 1.3 has the fraction 0.3, which is 0.05 from a quarter, so it shrinks; 1.5 is 0.25
  // away from both and does not. A NaN scale fails both comparisons and gives false.
  const double fraction = scale - std::floor(scale);
  return std::fabs(fraction - 0.25) <= 0.1 || std::fabs(fraction - 0.75) <= 0.1;
}

double FontEngineUiScale() {
  TGraphPort* port = TGraphPort::Instance();
  const TRatio ratio = port ? port->GetUIScaleFactor() : TRatio{1, 1};
  return ratio.mDenominator == 0 ? std::nan("") : double(ratio.mNumerator) / double(ratio.mDenominator);
}

}  // namespace

const char16_t* TFontEngine::RoleName(int role) { return kFontRoleNames[ClampedRole(role)]; }

TString TFontEngine::FontConfigFilePath() {
  // A configuration in the user's settings folder wins over the one in the skin. The skin path is
  // returned without a check, so the caller tests whether it exists.
  const TString user = UserSettingsDirectory().Path() + TString(u"Fonts/Config.xml");
  if (TFile(user).Exists()) {
    return user;
  }
  return ResourceBaseDirectory().Path() + TString(u"Skin/Fonts/Config.xml");
}

TFontEngine::TFontEngine() {
  mObserver = TPtr<TForwardingObserver<TFontEngine>>(
      new TForwardingObserver<TFontEngine>(this, &TFontEngine::OnPreferenceChanged));
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    mObserver->Observe(prefs->mEnableHiDPIDisplay);
    mObserver->Observe(prefs->mUIScaleFactor);
    mObserver->Observe(prefs->mSystemDpiChanged);
  }
  // The settings nodes are attached under their role names before the file is loaded, since
  // loading fills the members that are registered by then.
  for (int role = 0; role < kFontRoleCount; ++role) {
    mRoleSettings[role] = TPtr<TFontFileSettings>(new TFontFileSettings());
    AddNodeMember(mRoleSettings[role].Get(), TString(kFontRoleNames[role]), kXmlReadWrite);
  }
  InitTypeName();

  const TString path = FontConfigFilePath();
  if (TFile(path).Exists()) {
    try {
      LoadFromXmlFile(path);
      // Reached only when the whole load succeeded. After an exception the flag stays unset, so
      // even settings that were already read are ignored and the system default fonts are used.
      mConfigurationLoaded = true;
    } catch (const TReadableException& exception) {
      ShowStatusMessage(FormatWithString(TString(u"Failed to load the font preferences file. Maybe the config file "
                                                 u"'%s' is broken.\n\nPlease reinstall the application..."),
                                         path) +
                            TString(u"\n\n") + exception.Message(),
                        2);
    }
  } else {
    FontEngineLog(FormatWithString(
        TString(u"The font config file '%s' does not exist. Using system default fonts..."), path));
  }
  RebuildFonts();
}

TFontEngine::~TFontEngine() {
  // The preferences may already be gone at shut-down, in which case there is nothing to
  // unsubscribe from.
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    mObserver->StopObserving(prefs->mEnableHiDPIDisplay);
    mObserver->StopObserving(prefs->mUIScaleFactor);
    mObserver->StopObserving(prefs->mSystemDpiChanged);
  }
  for (int role = 0; role < kFontRoleCount; ++role) {
    RemoveNodeMember(mRoleSettings[role].Get());
  }
}

void TFontEngine::OnPreferenceChanged(TFontEngine* engine, TObservable*, int code) {
  // Other notification codes are ignored, so one change does not rebuild the fonts more than once.
  if (code == TObservable::kDidChange) {
    engine->RebuildFonts();
  }
}

void TFontEngine::RebuildFonts() {
  // Sized fonts were made from the previous role fonts, so they go too. Fonts still held elsewhere
  // live on through their reference count, but later lookups give new ones.
  for (auto& cache : mSizedFonts) {
    cache.clear();
  }
  for (TPtr<TFont>& font : mRoleFonts) {
    font = nullptr;
  }
  if (mConfigurationLoaded) {
    BuildConfiguredFonts();
  } else {
    BuildSystemDefaultFonts();
  }
  FillMissingRoles();
  // Raised last, so whoever reacts to the counter finds the roles already filled.
  mFontsBuilt.SetValue(mFontsBuilt.Value() + 1);
}

void TFontEngine::BuildConfiguredFonts() {
  const bool shrink = FontEngineShrinks(FontEngineUiScale());
  for (int role = 0; role < kFontRoleCount; ++role) {
    const TFontFileSettings& settings = *mRoleSettings[role];
    TPointT<int> size = settings.mSize.Value();
    if (shrink) {
      // Rounds 95 % of the size to the nearest pixel: 11 gives 10.45 and becomes 10, 20 becomes
      // 19, while 9 gives 8.55 and stays 9.
      size = TPointT<int>(int(std::floor(0.95f * float(size.mX) + 0.5f)), int(std::floor(0.95f * float(size.mY) + 0.5f)));
    }
    try {
      mRoleFonts[role] = TPtr<TFont>(new TFreetypeFont(settings.mFileName.Value(), size,
                                                       float(settings.mBaselineOffset.Value()),
                                                       settings.mAntiAlias.Value(), settings.mAutoHint.Value(), true));
    } catch (const TReadableException& exception) {
      // The role stays null and the loop goes on, so one bad font file costs only its own role;
      // FillMissingRoles replaces it.
      ShowStatusMessage(exception.Message(), 2);
    }
  }
}

void TFontEngine::BuildSystemDefaultFonts() {
  for (int role = 0; role < kFontRoleCount; ++role) {
    TFreetypeFont::TFaceRequest request;
    // StandardBig gets 12 pixels and the other roles 11; apart from the bold flag, the requests
    // are otherwise the same.
    request.mWidth = request.mHeight = role == kFontRoleStandardBig ? 12.0f : 11.0f;
    request.mAntiAlias = false;
    request.mBold = role == kFontRoleBold;
    try {
      mRoleFonts[role] = TPtr<TFont>(new TFreetypeFont(TString(u"Arial"), TString(), request, true));
    } catch (const TReadableException& exception) {
      FontEngineLog(FormatWithString(TString(u"Failed to resolve system default fonts: '%s'"), exception.Message()));
    }
  }
}

void TFontEngine::FillMissingRoles() {
  // Without a Standard font, the fonts offered for the letter A are tried in order until one can
  // be opened.
  if (!mRoleFonts[0]) {
    for (const TFontForCharacter& offered : FontsForCharacter(U'A', TFontFaceKey{})) {
      try {
        mRoleFonts[0] = TPtr<TFont>(new TFreetypeFont(offered.mLocation.mPath, TPointT<int>(11, 11), 0.0f, false,
                                                      false, true));
        break;
      } catch (const TReadableException& exception) {
        FontEngineLog(FormatWithString(TString(u"Failed to resolve system default fonts: '%s'"),
                                       exception.Message()));
      }
    }
  }
  // These roles share the Standard font object itself, not a copy. If that is null as well, they
  // stay null, so Font and FontWithSize can return null.
  for (int role = 1; role < kFontRoleCount; ++role) {
    if (!mRoleFonts[role]) {
      mRoleFonts[role] = mRoleFonts[0];
    }
  }
}

TPtr<TFont> TFontEngine::Font(int role) const { return mRoleFonts[ClampedRole(role)]; }

size_t TFontEngine::CachedSizeCount(int role) const { return mSizedFonts[ClampedRole(role)].size(); }

// Answers from the role's cache or creates the font, dropping the least recently used size when
// the cache is full. A size that cannot be created gives the role's own font instead.
TPtr<TFont> TFontEngine::FontWithSize(int role, const TPointT<int>& size) {
  role = ClampedRole(role);
  auto& cache = mSizedFonts[role];
  const std::pair<int, int> key(size.mX, size.mY);
  const auto found = cache.find(key);
  if (found != cache.end()) {
    found->second.mLastUse = ++mUseClock;
    return found->second.mFont;
  }
  if (!mRoleFonts[role]) {
    return nullptr;
  }
  try {
    // Only the file path comes from the role's font; its baseline offset and antialiasing setting
    // are not carried over. Creating the font before evicting means a failure leaves the cache
    // unchanged.
    TPtr<TFont> font = CreateFontFromFile(mRoleFonts[role]->FontFilePath(), size, true, true);
    // The lowest clock value marks the size unused for longest: with last uses 7, 3 and 9, the
    // entry with 3 goes. The key is known to be absent here, so making room for one entry keeps
    // the cache within its limit.
    if (cache.size() >= kCachedSizesPerRole) {
      auto oldest = cache.begin();
      for (auto entry = cache.begin(); entry != cache.end(); ++entry) {
        if (entry->second.mLastUse < oldest->second.mLastUse) {
          oldest = entry;
        }
      }
      cache.erase(oldest);
    }
    cache[key] = TSizedFont{++mUseClock, font};
    return font;
  } catch (const TReadableException& exception) {
    FontEngineLog(FormatWithString(TString(u"Failed to create a standard font with a custom size: '%s'"),
                                   exception.Message()));
    // The substitute is not stored under the requested size, so the next call tries to create it
    // again.
    return mRoleFonts[role];
  }
}

// The result is not cached, and an exception from the font's constructor reaches the caller; the
// same holds for CreateFontFromFile.
TPtr<TFont> TFontEngine::CreateFontFromDescription(const TFontDescription& description, bool scalesWithUI) {
  TFreetypeFont::TFaceRequest request;
  request.mWidth = description.mWidth;
  request.mHeight = description.mHeight;
  request.mExtraHorizontalSpacing = description.mExtraHorizontalSpacing;
  request.mExtraVerticalSpacing = description.mExtraVerticalSpacing;
  request.mAntiAlias = description.mAntiAlias;
  request.mBold = description.mBold;
  request.mItalic = description.mItalic;
  return TPtr<TFont>(new TFreetypeFont(description.mFamilyName, description.mPostScriptName, request, scalesWithUI));
}

TPtr<TFont> TFontEngine::CreateFontFromFile(const TString& path, const TPointT<int>& size, bool antiAlias,
                                            bool scalesWithUI) {
  return TPtr<TFont>(new TFreetypeFont(path, size, 0.0f, antiAlias, false, scalesWithUI));
}

void InitFontEngine() {
  // The library has to be up first, because the engine's constructor already opens font faces.
  FreetypeLibrary();
  TSingleton<TFontEngine>::CreateInstance()->OnCreated();
}

void ShutDownFontEngine() {
  // The engine goes before the library, since the fonts it holds depend on it.
  TSingleton<TFontEngine>::DestroyInstance();
  ShutDownFreetypeLibrary();
}
