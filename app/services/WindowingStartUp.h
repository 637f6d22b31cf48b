#pragma once

// The process-wide start-up and shut-down of the windowing and graphics layer: the first
// plug-in instance's API start-up calls StartWindowingAndGraphics, the last instance's
// finalisation ShutDownWindowingAndGraphics, on the host's GUI thread.
//
// The start-up registers the layer's document classes (key bindings, font settings), initialises FreeImage once per process
// (its messages go to the log as "Image import error: ..."), installs the desktop clipboard,
// and creates the layer's per-instance singletons for the current instance while registering
// their creators and destroyers, so that every later instance gets its own set with its
// storage: the graph-port preferences, the event queue, the GUI timers, the mouse cursors, the
// clipboards, the surface registry,
// the graph port; then the text coverage tables and FreeType ("Failed to init the font
// library." when it cannot start), the font engine, the keyboard reader, the bitmap cache, an
// empty existence cache of skin files, and the key-name translator.
//
// The shut-down takes them down for the current instance in the reverse dependency order: the
// keyboard reader, the translator, the bitmaps, the graph-port preferences, the application
// preferences, the font engine (and FreeType), the graph port, the surface registry, the
// clipboards (and the registered clipboard names), the event queue, then FreeImage. A slot
// that is already empty is skipped.

// A TReadableException of a construction ends the start-up with the slot left empty.
void StartWindowingAndGraphics();
void ShutDownWindowingAndGraphics();

// FreeImage is held initialised by this layer.
bool WindowingImageLibraryStarted();

// Tests: told the name of each singleton as it is made ("TGraphPortPrefs") and destroyed
// ("~TGraphPortPrefs"), and of the shared steps of the shut-down ("~bitmaps", "~FreeImage").
using TWindowingStartUpProbe = void (*)(const char* step);
void SetWindowingStartUpProbe(TWindowingStartUpProbe probe);
