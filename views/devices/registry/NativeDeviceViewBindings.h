#pragma once

// The creator tables of the native device kinds' views, on top of every panel: the effect kinds
// (EffectDeviceViewCreators.h), the meta kinds (MetaDeviceViewCreators.h), the routing kinds
// (RoutingDeviceViewCreators.h) and the side chain, each bound to its kind's row of the native
// device table. A kind without a view of its own gets the generic panel.

// Gives the Shaper its view, the generic TDefaultFilterDeviceView, which the native kinds
// without a view of their own share, and the effect kinds their own views (process-wide, once
// the native kinds are bound).
void BindGenericNativeDeviceViews();
