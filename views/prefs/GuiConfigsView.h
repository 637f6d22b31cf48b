#pragma once

// The "GUI" pane of the preferences dialog: the display preferences. The toolkit's pane and the
// product's, which adds the product's own options over it.
// GUI thread only.

#include "views/prefs/PreferencesDialog.h"

class TKorvaneGuiConfigsView : public TTitledPreferencePaneView {
public:
  // "GUI Preferences", "GUI", "Icons/PrefsGui.bmp".
  TKorvaneGuiConfigsView();
  ~TKorvaneGuiConfigsView() override;
};

class TLumboGuiConfigsView : public TKorvaneGuiConfigsView {
public:
  TLumboGuiConfigsView();
  ~TLumboGuiConfigsView() override;
};
