#pragma once

// The plug-in editor's "Global" key-binding table: the keys that act wherever the keyboard
// focus is inside the editor window (switching the editor pages, octave, sample selection,
// playback and note-offs of the phrase editor, focus movement). The keyboard handler resolves
// this category before the focused view's own one, and validation takes a global key away
// from every other category.
//
//   bindings.SetUsesNoteKeys(true);
//   RegisterGlobalKeyBindings(bindings);      // then the application's Document and Clipboard groups
//
// Every action is a plain function that looks up its target (the live editor frame, its song
// and selected instrument) on each call and does nothing on a release or without the target.
// GUI thread only.

#include "app/keyboard/KeyboardBindings.h"

class TKeyboardBindings;

// Adds the category "Global" with the scope of the plug-in editor view, then its 49 bindings.
// Registering again keeps the keys the user chose.
void RegisterGlobalKeyBindings(TKeyboardBindings& bindings);

