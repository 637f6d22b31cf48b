#pragma once

// The keyboard commands of the phrase editor: the key-binding category "Phrase Editor", which
// applies while the phrase editor view has the keyboard focus, with its navigation, editing,
// playback, edit step, record, column, selection, block, column and phrase operations. Every
// action is a plain function that looks its targets up anew on each call, so that menus can
// show the key bound to it; an action does nothing without the view or its phrase. The user can
// reassign the keys; these are the defaults. The table is built beside the commands it runs
// (InstrumentPhraseEditorView.cpp), so that the editor's parts include this header, not the editor.
//
//   RegisterPhraseEditorKeyBindings(bindings);
//
// GUI thread only.

#include "model/pattern/PatternSelection.h"

#include <cstdint>

class TInstrumentPhraseEditor;
class TInstrumentPhraseEditorPartsHost;
class TInstrumentPhraseEditorView;
class TKeyboardBindings;

void RegisterPhraseEditorKeyBindings(TKeyboardBindings& bindings);

// The action of the "Phrase Editor" binding of the topic and name (exact texts), for menus and
// hints that run or show the same command; null for none.
using TPhraseEditorActionFunction = void (*)(uint32_t kind, bool isRepeat);
TPhraseEditorActionFunction PhraseEditorBindingFunction(const char16_t* topic, const char16_t* name);

// ---- the targets, shared with the other phrase tables
// The plug-in instance's phrase editor view; null without one.
TInstrumentPhraseEditorView* GetPhraseEditorView();
// The same view as its parts know it (InstrumentPhraseEditorPartsHost.h); null without one.
TInstrumentPhraseEditorPartsHost* GetPhraseEditorHost();
// That view's line editor; null without a view.
TInstrumentPhraseEditor* GetPhraseEditor();
// The view's selection when it is set, else the field under the cursor on the cursor line;
// unset without a shown phrase.
TPatternSelection GetPhraseEditRange();
// The parts the current pattern clipboard lets the operations touch; all without a view.
TPatternSubColumnMask GetPhraseEditMask();
