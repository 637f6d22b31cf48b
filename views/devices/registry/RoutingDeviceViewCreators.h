#pragma once

// Binds the routing device views (Rodudi, Splitter, Send, Multiband Send, Line Input, ReWire
// Input) to their rows of the native device table, so that the device registry builds them for
// its devices. Called once at start-up with the other view bindings; a kind that is not bound
// is skipped.
void BindRoutingDeviceViews();
