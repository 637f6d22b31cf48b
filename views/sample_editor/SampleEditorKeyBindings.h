#pragma once

// The keyboard commands of the sample editor: the key-binding category "Sample Editor", which
// applies while the page's wave view holds the keyboard focus, and two bindings of "Global"
// (the recorder and "Play Selected Sample") that reach the sample editor from anywhere in the
// plug-in editor. The caller has created "Global" before.
//
//   RegisterSampleEditorKeyBindings(bindings);
//
// Every action runs on key down only and looks its target up when it runs (the instance's
// sample editor page, the song's selected sample or a preference), so that the page's context
// menu can share the page's commands and show their keys. The table is built beside the
// commands it runs, in SampleEditorView.cpp, so that the page's tool strips, which the page
// holds, find their buttons' actions here without including the page. GUI thread only.

#include "app/application/MenuEntry.h"
#include "base/text/String.h"

class TKeyboardBindings;

void RegisterSampleEditorKeyBindings(TKeyboardBindings& bindings);

// The action of the binding of that name ("Sample Editor" first, then the two of "Global"),
// null for a name neither holds: the tool strips give it to their buttons, so that a button
// runs what its key runs and its tooltip names that key.
TKeyBindingFunction FindSampleEditorKeyBindingAction(const TString& name);
