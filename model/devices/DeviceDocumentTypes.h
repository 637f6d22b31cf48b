#pragma once

// The start-up step of the device model: RegisterDeviceDocumentTypes makes its document
// classes creatable by type name (under their explicit class names, so that stored names do
// not depend on the compiler), registers the clipboard kinds of envelopes, envelope content,
// devices and chains, creates the instance's device factory and preset file cache (and
// registers their creation for every later instance), and starts a fresh, empty preset-list
// broadcast. The API start-up of the first live instance calls it, before any document is made
// or loaded, on the thread that starts the API. A TReadableException from making either
// singleton leaves its slot empty and passes on.

void RegisterDeviceDocumentTypes();
