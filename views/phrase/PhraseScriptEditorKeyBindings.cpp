/*
 * Defines the keyboard commands of the phrase script editor and registers them with their default
 * keys. Each command is a plain function that checks the key's kind, looks up the live line editor
 * or script editor view and calls one operation on it. Keys typed in the script field arrive
 * through TPhraseScriptEditorView::HandleFieldKey, which invokes the bindings registered here
 * under that view's type.
 */
#include "views/phrase/PhraseScriptEditorKeyBindings.h"

#include "app/keyboard/KeyboardBindings.h"
#include "app/keyboard/KeyboardKey.h"
#include "base/text/String.h"
#include "gui/core/ViewKeyBindings.h"
#include "model/phrase/InstrumentPhrase.h"
#include "model/song/InstrumentPhraseEditor.h"
#include "views/phrase/PhraseEditorKeyBindings.h"
#include "views/phrase/PhraseScriptEditorView.h"

#include <typeinfo>

namespace {

// The member function is a template argument, so each operation becomes a separate plain function
// that fits the table.
template <void (TInstrumentPhraseEditor::*Select)()>
void ScriptKeysSelectAction(uint32_t kind, bool) {
  if (kind != 0) {
    return;
  }
  if (TInstrumentPhraseEditor* editor = GetPhraseEditor()) {
    (editor->*Select)();
  }
}

// Does the same for operations of the script editor view. The repeat flag is ignored, so a
// repeated press that gets here runs the operation again.
template <void (TPhraseScriptEditorView::*Operation)()>
void ScriptKeysViewAction(uint32_t kind, bool) {
  if (kind != 0) {
    return;
  }
  if (TPhraseScriptEditorView* view = GetPhraseScriptEditorView()) {
    (view->*Operation)();
  }
}

// The counterpart of the phrase editor's "Open Script Editor": on the release only.
void ScriptKeysOpenPatternEditorAction(uint32_t kind, bool) {
  if (kind != 1) {
    return;
  }
  TPhraseScriptEditorView* view = GetPhraseScriptEditorView();
  // Null covers both a missing view and a view without a selected phrase.
  if (TInstrumentPhrase* phrase = view ? view->SelectedPhrase() : nullptr) {
    // The switch is made on the phrase, not on a view.
    phrase->SetPlaybackMode(TInstrumentPhrase::kPlaybackModePattern);
  }
}

}  // namespace

TPhraseScriptEditorView* GetPhraseScriptEditorView() { return TPhraseScriptEditorView::Instance(); }

// A named function with external linkage, because the template is local to this file and the
// editor's buttons need something to refer to.
void PhraseScriptCommitChangesAction(uint32_t kind, bool isRepeat) {
  ScriptKeysViewAction<&TPhraseScriptEditorView::CommitChanges>(kind, isRepeat);
}

void PhraseScriptRenderToPatternAction(uint32_t kind, bool isRepeat) {
  ScriptKeysViewAction<&TPhraseScriptEditorView::RenderToPattern>(kind, isRepeat);
}

void PhraseScriptRenderToClipboardAction(uint32_t kind, bool isRepeat) {
  ScriptKeysViewAction<&TPhraseScriptEditorView::RenderToClipboard>(kind, isRepeat);
}

void RegisterPhraseScriptEditorKeyBindings(TKeyboardBindings& bindings) {
  using namespace view_keys;
  constexpr int kC = kControl;
  constexpr int kSC = kShiftControl;
  using TView = TPhraseScriptEditorView;
  // PhraseEditorBindingFunction finds the two shared actions by group and name, so these strings
  // must stay the same as in the phrase editor's table.
  const TViewKeyBinding table[] = {
      {u"Navigation", u"Select Previous Phrase",
       &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectPreviousPhrase>, kUp, kC, true},
      {u"Navigation", u"Select Next Phrase", &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectNextPhrase>, kDown,
       kC, true},
      {u"Navigation", u"Select First Phrase", &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectFirstPhrase>,
       kNoKey, 0, false},
      {u"Navigation", u"Select Last Phrase", &ScriptKeysSelectAction<&TInstrumentPhraseEditor::SelectLastPhrase>,
       kNoKey, 0, false},
      {u"Navigation", u"Duplicate Phrase", PhraseEditorBindingFunction(u"Navigation", u"Duplicate Phrase"), Letter('D'),
       kSC, false},
      {u"Navigation", u"Delete Phrase", PhraseEditorBindingFunction(u"Navigation", u"Delete Phrase"), kDelete, kSC,
       false},
      {u"Navigation", u"Open Pattern Editor", &ScriptKeysOpenPatternEditorAction, Letter('W'), kSC, false},
      {u"Edit", u"Commit Changes", &PhraseScriptCommitChangesAction, kReturn, kC, false},
      {u"Playback", u"Play/Stop Phrase", &ScriptKeysViewAction<&TView::PlayStopPhrase>, kReturn, kSC, false},
      {u"Playback", u"Play Phrase", &ScriptKeysViewAction<&TView::PlayPhrase>, kNoKey, 0, false},
      {u"Playback", u"Stop Phrase", &ScriptKeysViewAction<&TView::StopPhrase>, kNoKey, 0, false},
      {u"Render", u"Render To Pattern", &PhraseScriptRenderToPatternAction, Letter('R'), kSC, false},
      {u"Render", u"Render To Clipboard", &PhraseScriptRenderToClipboardAction, Letter('C'), kSC, false},
  };
  // HandleFieldKey looks for this exact category name and invokes by this type; if either differs,
  // the commands no longer run from the script field.
  RegisterViewKeyBindings(bindings, TString(u"Phrase Script Editor"), typeid(TPhraseScriptEditorView), table);
}
