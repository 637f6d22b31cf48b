#pragma once

// The "Files" pane of the preferences dialog: the import and export preferences. The toolkit's
// pane and the product's, which adds the product's own options over it.
// GUI thread only.

#include "views/prefs/PreferencesDialog.h"

class TKorvaneFileConfigsView : public TTitledPreferencePaneView {
public:
  // "Im/Export Preferences", "Files", "Icons/PrefsImport.bmp".
  TKorvaneFileConfigsView();
  ~TKorvaneFileConfigsView() override;
};

class TLumboFileConfigsView : public TKorvaneFileConfigsView {
public:
  TLumboFileConfigsView();
  ~TLumboFileConfigsView() override;
};
