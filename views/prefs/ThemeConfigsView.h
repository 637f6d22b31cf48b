#pragma once

// The "Theme" pane of the preferences dialog: the skin colours and texture sets.
// GUI thread only.

#include "views/prefs/PreferencesDialog.h"

class TThemeConfigsView : public TTitledPreferencePaneView {
public:
  // "Theme Preferences", "Theme", "Icons/PrefsThemes.bmp".
  TThemeConfigsView();
  ~TThemeConfigsView() override;
};
