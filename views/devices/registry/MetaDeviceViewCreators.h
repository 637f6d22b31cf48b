#pragma once

// Binds the meta device views to their rows of the native device table, so that the device
// registry builds them for its devices. Called once at start-up with the other view bindings.
void BindMetaDeviceViews();
