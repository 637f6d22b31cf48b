/*
 * Loads one font per size, derives a pixel cell from each, and announces new metrics when the
 * preferences or the UI scale change. The constructor settles the chosen size before ReloadFonts
 * picks the current font by it. Later, a preference change re-reads the values and selects among
 * the loaded fonts, while a new scale goes through ReloadFonts, which replaces them all. Cells are
 * kept in scaled pixels; the float getters divide by the scale recorded at loading, so they match
 * the fonts actually held.
 */
#include "views/pattern/PatternMasterFont.h"

#include "app/graphics/fonts/Font.h"
#include "app/graphics/port/GraphPort.h"
#include "app/graphics/port/GraphPortPrefs.h"
#include "base/desktop/MessageBoxes.h"
#include "base/text/ReadableException.h"
#include "base/threads/ThreadManager.h"
#include "views/common/FollowObservables.h"
#include "views/prefs/PatternEditorPrefs.h"

#include <algorithm>
#include <cmath>

namespace {

int RoundHalfAway(float value) { return static_cast<int>(std::lround(value)); }

TRatio CurrentUiScale() {
  TGraphPort* port = TGraphPort::Instance();
  return port ? port->GetUIScaleFactor() : TRatio{1, 1};
}

// A ratio with a zero or negative part counts as 1.0, so the getters can divide by the result.
double ScaleQuotient(const TRatio& scale) {
  return scale.mNumerator > 0 && scale.mDenominator > 0 ? scale.Quotient() : 1.0;
}

}  // namespace

TPatternMasterFont::TPatternMasterFont() : mpSettings(new TPatternFontSettings()) {
  ReadPreferences();
  ObservePreferences(true);
  ReloadFonts();
}

TPatternMasterFont::~TPatternMasterFont() { ObservePreferences(false); }

void TPatternMasterFont::ObservePreferences(bool observe) {
  if (TGraphPortPrefs* prefs = TGraphPortPrefs::Instance()) {
    FollowObservables({&prefs->mEnableHiDPIDisplay, &prefs->mUIScaleFactor, &prefs->mSystemDpiChanged}, observe,
                      TObservable::BindDidChange<&TPatternMasterFont::FollowUiScale>(this));
  }
  if (TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    FollowObservables({&prefs->mPatternVSpacing, &prefs->mPatternHSpacing, &prefs->mPatternFont}, observe, this,
                      &TPatternMasterFont::OnPatternEditorPrefsChanged);
  }
}

float TPatternMasterFont::LineHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  // A 28 pixel cell at a scale of 2/1 gives 14.0 view units.
  return float(CellHeight() / ScaleQuotient(mScale));
}
float TPatternMasterFont::TallLineHeight() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return float((CellHeight() + 6) / ScaleQuotient(mScale));
}
float TPatternMasterFont::CharAdvance() const {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  return float(CellAdvance() / ScaleQuotient(mScale));
}

void TPatternMasterFont::ReadPreferences() {
  if (const TPatternEditorPrefs* prefs = TPatternEditorPrefs::Instance()) {
    mLineSpacing = prefs->mPatternVSpacing.Value();
    mCharSpacing = prefs->mPatternHSpacing.Value();
    // The value indexes the font and cell arrays unchecked from here on, so it is clamped to a
    // valid size first.
    mCurrentSize = std::clamp(static_cast<int>(prefs->mPatternFont.EnumValue()), 0,
                              TPatternFontSettings::kSizeCount - 1);
  }
  // During construction the fonts are not loaded yet and this stays null; ReloadFonts repeats the
  // assignment.
  mCurrentFont = mFonts[mCurrentSize];
}

void TPatternMasterFont::ReloadFonts() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  mScale = CurrentUiScale();
  TGraphPort* port = TGraphPort::Instance();
  try {
    for (int size = 0; size < TPatternFontSettings::kSizeCount; ++size) {
      const TPatternFontSettings::TFontSettings& settings = mpSettings->Size(size);
      mFonts[size] = port ? port->CreateFontFromFile(settings.mFileName.Value(), settings.mSize.Value(),
                                                     settings.mAntiAlias.Value(), true)
                          : nullptr;
    }
  } catch (const TReadableException& exception) {
    const TPtr<TFont> fallback = port ? port->Font(kFontRoleMonospaced) : nullptr;
    // The exception can arrive after some sizes were already made, so all are overwritten to keep
    // the set uniform.
    std::fill(std::begin(mFonts), std::end(mFonts), fallback);
    ShowErrorMessage(exception.Message(), TString(u"Pattern font failed to load"));
  }
  // A face line height of 16.4 rounds to 16 and gives a cell 14 high; very small fonts stop at 1.
  for (int size = 0; size < TPatternFontSettings::kSizeCount; ++size) {
    const TPtr<TFont>& font = mFonts[size];
    // Without a font engine there is nothing to measure; a one-pixel cell keeps the geometry
    // of the views that divide by it sane.
    mCellSizes[size] = font ? TPointT<int>(std::max(1, RoundHalfAway(font->MaxAdvanceWidth())),
                                           std::max(1, RoundHalfAway(font->FaceLineHeight()) - 2))
                            : TPointT<int>(1, 1);
  }
  mCurrentFont = mFonts[mCurrentSize];
}

void TPatternMasterFont::FollowUiScale() {
  LUMBO_ASSERT_THREAD_ROLE(kThreadRoleGui);
  if (RatiosDiffer(CurrentUiScale(), mScale)) {
    ReloadFonts();
  }
  // Listeners are told even when the ratio is unchanged and nothing was reloaded.
  mChanged.Notify(3);
}

void TPatternMasterFont::OnPatternEditorPrefsChanged(TObservable*, int code) {
  if (code == 2) {
    // At this point the getters still answer with the old metrics; for code 3 the values are read
    // first, so listeners see the new ones.
    mChanged.Notify(2);
  } else if (code == 3) {
    ReadPreferences();
    mChanged.Notify(3);
  }
}
