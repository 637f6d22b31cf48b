#pragma once

// The keyboard commands of the keyzone page: the key-binding category "Sample Keyzones", which
// applies while a keyzone page holds the keyboard focus. Every command runs on key down only
// and calls the instance's current keyzone page (TSampleSplitMapView::Current); without one it
// does nothing. The page's buttons and the zone editor's menu carry the same actions, so that
// they show the keys bound to them.
//
//   RegisterSampleKeyzonesKeyBindings(bindings);
//
// The table is built beside the page operations it runs (SampleSplitMapView.cpp), so that the
// zone editor, whose menu shows the bindings' keys, includes this header and not the page. GUI
// thread only.

#include <cstdint>

class TKeyboardBindings;

void RegisterSampleKeyzonesKeyBindings(TKeyboardBindings& bindings);

// The actions of the "Generate" and "Edit" topics.
void DrumKitMapKeyAction(uint32_t kind, bool isRepeat);
void DistributedRangeMapKeyAction(uint32_t kind, bool isRepeat);
void LayeredMapKeyAction(uint32_t kind, bool isRepeat);
void SelectAllMappingsKeyAction(uint32_t kind, bool isRepeat);
void DeleteSelectedMappingsKeyAction(uint32_t kind, bool isRepeat);
