#pragma once

// The "Sample FX Mixer" key bindings: they act on the instance's sample effects mixer
// (TSampleEffectsMixerView) while it has the keyboard focus, on the selected instrument's
// selected FX chain and its selected device. The mixer rows' menus run the same actions.
//
//   RegisterSampleFxMixerKeyBindings(bindings);
//   TMenuEntry entry(SampleFxMixerKeyAction(u"Cut Device"));
//
// The table is built beside the mixer operations it runs (SampleEffectsMixerView.cpp), so that
// the rows, whose menus show the bindings' keys, include this header and not the mixer. GUI
// thread only.

#include "app/application/MenuEntry.h"

class TKeyboardBindings;

void RegisterSampleFxMixerKeyBindings(TKeyboardBindings& bindings);
// The action of the table's binding of that name; null for a name the table lacks.
TKeyBindingFunction SampleFxMixerKeyAction(const char16_t* name);
