#pragma once

// The process-wide start-up and shut-down of the windowing and graphics layer: the first
// plug-in instance's API start-up calls StartWindowingAndGraphics, the last instance's
// finalisation ShutDownWindowingAndGraphics, on the host's GUI thread.
//
// The start-up creates the layer's per-instance singletons for the current instance, in this
// order, and registers their creators and destroyers so that every later instance gets its own
// set with its storage: the graph-port preferences (counted), then the application event
// queue (plain), the bitmap cache. The shut-down stops and releases or deletes them for the current instance in
// the reverse dependency order: the graph-port preferences, the application preferences (when
// the application left them), the event queue, the bitmap cache (and it forgets which skin files
// exist). A slot that is already empty is skipped.

// A TReadableException of a construction ends the start-up with the slot left empty.
void StartWindowingAndGraphics();
void ShutDownWindowingAndGraphics();
