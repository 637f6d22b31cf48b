#pragma once

// The keyboard commands of the phrase key map: the key-binding category "Phrase Map", which
// applies while a phrase map view (InstrumentPhraseMapView.h) has the keyboard focus. Every
// action is a plain function that finds its map view anew (FindPhraseMapView), acts on a key
// press only and does nothing without a map view. The user can reassign the keys; these are
// the defaults. The table is built beside the commands it runs, in InstrumentPhraseMapView.cpp,
// so that the map strip, which the map view holds, shows the keys of its menu's entries without
// including the map view.
//
//   RegisterPhraseMapKeyBindings(bindings);
//
// GUI thread only.

#include <cstdint>

class TInstrumentPhraseMapView;
class TKeyboardBindings;
class TView;

void RegisterPhraseMapKeyBindings(TKeyboardBindings& bindings);

// The map view an action works on: the focused one (unless a menu entry's action runs), else
// the one under the last press of its main frame, else the oldest live one; null for none.
TInstrumentPhraseMapView* FindPhraseMapView();
// The map view at the window point in the view's tree (the view itself need not contain it).
TInstrumentPhraseMapView* FindPhraseMapViewAt(TView* view, int x, int y);

// The actions that the strip's menu shows the keys of.
void PhraseMapDuplicateKeyAction(uint32_t kind, bool isRepeat);
void PhraseMapDeleteKeyAction(uint32_t kind, bool isRepeat);
