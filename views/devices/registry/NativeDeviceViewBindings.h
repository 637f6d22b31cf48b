#pragma once

// The creator table of the native device kinds' views, on top of every panel: the effect, meta
// and routing kinds and the side chain, each bound to its kind's row of the native device
// table. A kind without a view of its own gets the generic panel.

// Gives the Shaper its view, the generic TDefaultFilterDeviceView, which the native kinds
// without a view of their own share, and the effect kinds their own views (process-wide, once
// the native kinds are bound).
void BindGenericNativeDeviceViews();
