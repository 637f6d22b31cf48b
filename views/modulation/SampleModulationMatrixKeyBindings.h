#pragma once

// The "Sample Modulation Matrix" key bindings: they act on the instance's modulation matrix
// (TSampleModulationMatrixView) while it has the keyboard focus, on the selected instrument's
// modulation sets.
//
//   RegisterSampleModulationMatrixKeyBindings(bindings);
//
// GUI thread only.

class TKeyboardBindings;

void RegisterSampleModulationMatrixKeyBindings(TKeyboardBindings& bindings);
