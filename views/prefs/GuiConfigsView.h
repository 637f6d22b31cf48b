#pragma once

// The "GUI" pane of the preferences dialog: display, mouse and editor options, every control
// bound straight to its preference value (a change acts at once; the dialog saves the document
// when it closes). The toolkit's pane has five sections (Global, Pattern Editor, Pattern
// Sequencer, Envelopes, Scopes); the product's pane hides them all and shows its own two
// (General, Phrase Editor) and a filler in the same column:
//
//   General:        Always start in compact mode / Show tooltips / Mouse warping / effects /
//                   User interface scaling / Limit frame rate to [ 60 ] fps / GFX updates
//   Phrase Editor:  Instant drag & drop / Hide 0's / Syntax highlighting /
//                   Line number format [Hex|Dec] / Font size, H-Spacing, V-Spacing
//
// The fps box is enabled only while the frame rate is limited and keeps its value meanwhile.
// A control whose preference document the instance lacks is left out. The product's own
// preference (compact mode) lives above this layer: the application hands it in.
// GUI thread only.

#include "base/core/Ptr.h"
#include "document/ObservableValue.h"
#include "views/prefs/PreferencesDialog.h"

class TDynamicColumnLayoutView;
class TUniformedColumnRack;

class TKorvaneGuiConfigsView : public TTitledPreferencePaneView {
public:
  // "GUI Preferences", "GUI", "Icons/PrefsGui.bmp".
  TKorvaneGuiConfigsView();

  TDynamicColumnLayoutView& Column() const { return *mpColumn; }
  TUniformedColumnRack& GlobalSection() const { return *mpGlobal; }
  TUniformedColumnRack& PatternEditorSection() const { return *mpPatternEditor; }
  TUniformedColumnRack& PatternSequencerSection() const { return *mpPatternSequencer; }
  TUniformedColumnRack& EnvelopesSection() const { return *mpEnvelopes; }
  TUniformedColumnRack& ScopesSection() const { return *mpScopes; }

private:
  TPtr<TDynamicColumnLayoutView> mpColumn;
  TPtr<TUniformedColumnRack> mpGlobal;
  TPtr<TUniformedColumnRack> mpPatternEditor;
  TPtr<TUniformedColumnRack> mpPatternSequencer;
  TPtr<TUniformedColumnRack> mpEnvelopes;
  TPtr<TUniformedColumnRack> mpScopes;
};

class TLumboGuiConfigsView : public TKorvaneGuiConfigsView {
public:
  // The product's "Always start in compact mode" preference; without it the switch is left out.
  explicit TLumboGuiConfigsView(TObservableBaseType<bool>* alwaysStartInCompactMode);

  TUniformedColumnRack& GeneralSection() const { return *mpGeneral; }
  TUniformedColumnRack& PhraseEditorSection() const { return *mpPhraseEditor; }

private:
  TPtr<TUniformedColumnRack> mpGeneral;
  TPtr<TUniformedColumnRack> mpPhraseEditor;
};
