#pragma once

// The keyboard commands of the phrase script editor: the key-binding category "Phrase Script
// Editor", which applies while the script editor's text field has the keyboard (the field asks
// the editor view before it edits, TPhraseScriptEditorView::HandleFieldKey). Phrase selection
// works on the phrase editor's line editor; "Duplicate Phrase" and "Delete Phrase" are the very
// actions of the "Phrase Editor" table (only the default keys differ); play and render commit
// the edited script first. Every action finds its target anew, does nothing without it and
// acts on the key press, except "Open Pattern Editor", which acts on the release only. The table
// is built beside the commands it runs (PhraseScriptEditorView.cpp).
//
//   RegisterPhraseScriptEditorKeyBindings(bindings);
//
// GUI thread only.

#include <cstdint>

class TKeyboardBindings;
class TPhraseScriptEditorView;

void RegisterPhraseScriptEditorKeyBindings(TKeyboardBindings& bindings);

// The plug-in instance's live script editor view; null without one.
TPhraseScriptEditorView* GetPhraseScriptEditorView();

// The actions whose keys the editor's buttons show.
void PhraseScriptCommitChangesAction(uint32_t kind, bool isRepeat);
void PhraseScriptRenderToPatternAction(uint32_t kind, bool isRepeat);
void PhraseScriptRenderToClipboardAction(uint32_t kind, bool isRepeat);
